#pragma once
// The catalogue of the client's statements (sql_texts*.tsv), with their sample values
// written in, for the tests that prepare each of them against a database.

#include <QString>
#include <string>
#include <vector>

struct CatalogueEntry {
    std::string where;
    std::string sql;  // with the sample values in place
};

// The sample values replace the :NAME parameters as literals, outside quoted texts.
std::string Substitute(const QString& sql, const QString& params);

// Every statement of the catalogue: one file per area of the program, sql_texts*.tsv.
std::vector<CatalogueEntry> Catalogue();
