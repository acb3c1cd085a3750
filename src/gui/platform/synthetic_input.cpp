#include "platform/synthetic_input.h"
