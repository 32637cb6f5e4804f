#include "data/big5.h"
