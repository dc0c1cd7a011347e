#include "host/outputs/output_file.h"
