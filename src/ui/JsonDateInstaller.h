#pragma once

// Makes the model mapper read and write every date field (answers and database rows) with the
// app's strict local conversion (JsonDateConversion.h) instead of the kit's UTC default. Start-up
// calls it before the first answer is mapped; calling it again changes nothing.
void IWInstallJsonDateConversion();
