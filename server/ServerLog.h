#pragma once
// One line per connection, login and error on stderr, whole lines even when many
// connection threads write at once.

#include <string>

void ServerLog(const std::string& line);
