#pragma once

// The seams through which tests steer the export's fields. The program itself
// never calls them.

// Forgets the regional formats n_dwr_field read once per run, so that the next
// conversion reads them again (after a test changed them).
void resetSystemFormatsForTesting();
