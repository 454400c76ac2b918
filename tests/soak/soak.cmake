# Given to the soak build as CMAKE_PROJECT_DotSign_INCLUDE (make soak): once
# the whole tree is read, the soak programs are added to it. The soak build is
# a plain optimised build laid out like the others, so ccache serves the
# libraries. Not part of `make test`.
set(DOTSIGN_SOAK_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER CALL include ${DOTSIGN_SOAK_DIR}/programs.cmake)
