# The soak programs (see soak.cmake), built into <build>/soak/.
find_package(GTest REQUIRED)

add_executable(soak_download ${DOTSIGN_SOAK_DIR}/soak_download.cpp ${DOTSIGN_SOAK_DIR}/soak_measure.cpp)
target_link_libraries(soak_download PRIVATE dotsign_project dotsign_render dotsign_protocol dotsign_exchange
                      dotsign_link dotsign_download dotsign_sim Qt6::Gui)

# The main window as the window tests assemble it (tests/app/support_window.*).
add_executable(soak_app ${DOTSIGN_SOAK_DIR}/soak_app.cpp ${DOTSIGN_SOAK_DIR}/soak_measure.cpp
               ${PROJECT_SOURCE_DIR}/tests/app/support_window.cpp)
target_link_libraries(soak_app PRIVATE dotsign_app dotsign_editor Qt6::Widgets Qt6::Test GTest::gtest)
target_include_directories(soak_app PRIVATE ${PROJECT_SOURCE_DIR}/tests)

foreach(soak soak_download soak_app)
  target_include_directories(${soak} PRIVATE ${PROJECT_SOURCE_DIR} ${DOTSIGN_SOAK_DIR})
  target_compile_definitions(${soak} PRIVATE DOTSIGN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${soak} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/soak)
  dotsign_warnings(${soak})
endforeach()
