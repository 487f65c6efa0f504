#pragma once
// TThinDataSet: the local table of forms and the data module (see ThinCustomDataset.h).
#include "ThinNet/ThinCustomDataset.h"
