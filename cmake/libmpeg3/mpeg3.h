// All of libmpeg3's interface, for C++.
#pragma once

#include <pthread.h>

#include "prefix.h"

extern "C" {
#include <libmpeg3.h>
#include <mpeg3protos.h>
}
