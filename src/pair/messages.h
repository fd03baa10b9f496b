#pragma once

// The words of failures now stand in the report room. The transaction's files
// (run lock, journal, putting in place, the undo of a stopped run) still name
// them here until they move to a room of their own.
#include "report/messages.h"
