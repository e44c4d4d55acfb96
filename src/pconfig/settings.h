// The program's own configuration: its keys with their defaults, and the
// configuration step of start-up.
#pragma once

#include "pconfig/pconfig.h"

// The program's nine keys, ended by a row of type 0.
extern const config_default vexa_defaults[];

// Chooses the configuration file (-c, else ~/.vexarc), creates the table
// from vexa_defaults, reads the file (a faulty one is not reported) and
// resolves every setting still unset. Ends the process with status 1 when
// the table cannot be created.
void config_step();
