#pragma once
// The desks' part of start-up: each ticket desk under its mode codes and the print
// handler of its ticket types.

/// Registers the desks with the form registry and their print handlers; called once from
/// main() after the menu layer.
void RegisterDeskLayer();
