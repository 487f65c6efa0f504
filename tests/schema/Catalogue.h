#pragma once
// The catalogue of the client's statements, made from the statement registry: every
// variant with each set of its sample values written in, for the tests that prepare
// each of them against a database.

#include <QString>
#include <string>
#include <vector>

struct CatalogueEntry {
    std::string where;
    std::string sql;  // with the sample values in place
    std::string name;     // the statement
    std::string variant;  // empty for its first text
    unsigned kinds = 0;   // TStatementKinds that may send it
};

// The sample values replace the :NAME parameters as literals, outside quoted texts.
std::string Substitute(const QString& sql, const QString& params);

// Every statement and variant of the registry, once per set of sample values.
std::vector<CatalogueEntry> Catalogue();
