#include "textio/cp437.h"
