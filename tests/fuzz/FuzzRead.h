#pragma once
// What a program does with the rows a reader stored: every value of every record read
// back, as text and as a value.

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

inline void ReadEveryValue(TDataSet& ds)
{
    for (ds.First(); !ds.Eof(); ds.Next())
        for (TField* f : ds.Fields()) {
            (void)f->AsString();
            (void)f->Value();
            (void)f->IsNull();
        }
}
