#pragma once

#include "gorvel/operations.h"

namespace gorvel::core {

// The one table that every module is handed.
const OperationsTable& operationsTable();

}  // namespace gorvel::core
