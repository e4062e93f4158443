#pragma once
#include "widgets/ButtonWidget.h"
