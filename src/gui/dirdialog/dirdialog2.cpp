#include "dirdialog/dirdialog2.h"
