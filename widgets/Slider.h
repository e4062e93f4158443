#pragma once
#include "widgets/Checkbox.h"
