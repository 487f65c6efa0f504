#pragma once

/// Registers the workbook and file exports with the export registry of the application,
/// under the names of the menu handlers that start them.  Called by main() after
/// RegisterMenuLayer().
void RegisterExportsLayer();
