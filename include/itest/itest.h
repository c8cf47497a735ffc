// Everything a test file needs.
#pragma once

#include "itest/bench_timer.h"
#include "itest/checks.h"
#include "itest/context.h"
#include "itest/each.h"
#include "itest/expectations.h"
#include "itest/matchers.h"
#include "itest/registration.h"
#include "itest/run.h"
#include "itest/section.h"
#include "itest/shared.h"
#include "itest/skip.h"
#include "itest/test_result.h"
#include "itest/threads.h"
#include "itest/typed.h"
