/*
 * Holds the single print state that every print job shares.
 */
#include "reports/PrintState.h"

TPrintState PrintState;
