// Facts about the whole process that the job and the front ends plan by.
// One processors_<system>.cpp each.
#pragma once

// The processors this process may run on; at least 1.
unsigned Processors();
