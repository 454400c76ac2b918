#pragma once
// The frames moved to protocol/; this keeps the window code's includes
// working until they name protocol/frames.h themselves.
#include "protocol/frames.h"
