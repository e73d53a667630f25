// Precompiled once for every test executable.
#pragma once

#include "engine/pch.h"

#include <gtest/gtest.h>
