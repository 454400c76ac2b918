#pragma once
// The check moved to download/; this keeps existing includes working until
// they name download/contentcheck.h themselves.
#include "download/contentcheck.h"
