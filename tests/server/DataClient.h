#pragma once
// A raw data client for the server tests: opens, exec and apply as a client dataset
// sends them, and a reader of the field definitions and rows texts as the client
// dataset parses them.

#include "WireClient.h"

#include "ThinNet/wire/ThinParamList.h"
#include "ThinNet/wire/ThinRoutines.h"

#include <cstring>
#include <string>
#include <vector>

/// One value of a received row, after the client's escapes are resolved.
struct RowCell {
    bool null = false;
    bool isDouble = false;  // came in the 0x05 form
    bool isBlob = false;    // came in the 0x06 form
    double d = 0;
    QByteArray text;        // the plain text, or the blob bytes
};
using RowCells = std::vector<RowCell>;

struct FieldDef {
    QByteArray name;
    int ordinal = 0;
    int size = 0;
};

/// What a waited request got: every message up to the one that ends the wait.
struct Reply {
    std::vector<TThinStringLine> messages;
    bool ok() const { return !messages.empty() && messages.back().Token() != ttSQLError; }
    QByteArray error() const
    {
        if (messages.empty())
            return "no reply";
        TThinStringLine last = messages.back();
        return last.Token() == ttSQLError ? last.ReadFieldText() : QByteArray();
    }
};

inline std::vector<FieldDef> ParseFieldDefs(const QByteArray& text)
{
    std::vector<FieldDef> out;
    for (const QByteArray& def : text.split('\x04')) {
        if (def.isEmpty())
            continue;
        const QList<QByteArray> parts = def.split('\x02');
        FieldDef f;
        f.name = parts.value(0);
        f.ordinal = parts.value(1).toInt();
        f.size = parts.value(2).toInt();
        out.push_back(f);
    }
    return out;
}

/// Rows up to the end row; `sawEnd` tells whether the end row came.
inline std::vector<RowCells> ParseRows(const QByteArray& text, bool* sawEnd = nullptr)
{
    std::vector<RowCells> rows;
    RowCells row;
    RowCell cell;
    QByteArray rowText;  // only to recognise the end row
    bool cellStarted = false;
    if (sawEnd)
        *sawEnd = false;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\x05' && i + 9 <= text.size()) {
            std::memcpy(&cell.d, text.constData() + i + 1, 8);
            cell.isDouble = true;
            cellStarted = true;
            rowText += 'D';
            i += 9;
        } else if (c == '\x06' && i + 5 <= text.size()) {
            quint32 n = 0;
            for (int k = 0; k < 4; ++k)
                n |= static_cast<quint32>(static_cast<unsigned char>(text[i + 1 + k])) << (8 * k);
            cell.isBlob = true;
            cell.text = text.mid(i + 5, n);
            cellStarted = true;
            rowText += 'B';
            i += 5 + n;
        } else if (c == '\x02') {
            if (cell.text == "\x03" && !cell.isBlob)
                cell = RowCell{true};
            row.push_back(cell);
            cell = RowCell{};
            cellStarted = false;
            rowText += c;
            ++i;
        } else if (c == '\x04') {
            if (rowText == "NULL") {
                if (sawEnd)
                    *sawEnd = true;
                return rows;
            }
            if (cellStarted)
                row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell = RowCell{};
            cellStarted = false;
            rowText.clear();
            ++i;
        } else {
            cell.text += c;
            cellStarted = true;
            rowText += c;
            ++i;
        }
    }
    return rows;
}

class DataClient : public WireClient {
public:
    /// Sends and collects replies until one that ends a wait.
    Reply Request(TThinStringLine& m)
    {
        Send(m);
        Reply r;
        while (auto msg = Receive()) {
            const int t = msg->Token();
            r.messages.push_back(*msg);
            if (t == ttPacketRows || t == ttPacketRows2) {
                // a long whole result comes in parts; the one with the end row is the last
                TThinStringLine part = *msg;
                const int64_t position = part.ReadFieldInteger();
                if ((position == 0 || position == -1) && !EndsWithEndRow(part.ReadFieldView()))
                    continue;
                break;
            }
            if (t == ttEndWait || t == ttEndWaitText || t == ttSQLError)
                break;
        }
        return r;
    }

    Reply Open(const QByteArray& sql, int64_t rows = -1, int64_t options = 3, int32_t id = 9)
    {
        TThinStringLine m;
        m.SetToken(ttOpenQuery);
        m.SetDatasetId(id);
        m.AddField(sql);
        m.AddField(rows);
        m.AddField(options);
        m.AddField("ThinTest");
        return Request(m);
    }

    /// ttOpenStoredProc with the whole result.
    Reply OpenStoredProc(const QByteArray& name, const TThinParamList& params, int32_t id = 9)
    {
        TThinStringLine m;
        m.SetToken(ttOpenStoredProc);
        m.SetDatasetId(id);
        m.AddField(name);
        m.AddField(params.AsParamListText());
        m.AddField("ThinTest");
        m.AddField(int64_t{-1});
        m.AddField(int64_t{0});
        return Request(m);
    }

    Reply Fetch(int64_t cursor, int64_t rows, int32_t id = 9)
    {
        TThinStringLine m;
        m.SetToken(ttFetchPacket);
        m.SetDatasetId(id);
        m.AddField(cursor);
        m.AddField(rows);
        m.AddField(int64_t{4});
        return Request(m);
    }

    void CloseCursor(int64_t cursor, int32_t id = 9)
    {
        TThinStringLine m;
        m.SetToken(ttCloseCursor);
        m.SetDatasetId(id);
        m.AddField(cursor);
        m.AddField(int64_t{0});
        Send(m);
    }

    /// Error text of ttExecSQL (empty on success).
    QByteArray Exec(const QByteArray& sql, const QByteArray& paramText = {})
    {
        TThinStringLine m;
        m.SetToken(ttExecSQL);
        m.SetDatasetId(9);
        m.AddField(sql);
        m.AddField(paramText);
        m.AddField("ThinTest");
        m.AddField(QByteArray());
        return Request(m).error();
    }

    /// Error text of ttApplyTransaction over (statement, blob parameter text) pairs.
    QByteArray Apply(const std::vector<std::pair<QByteArray, QByteArray>>& statements)
    {
        TThinStringLine m = ApplyMessage(statements);
        return Request(m).error();
    }

    static TThinStringLine ApplyMessage(const std::vector<std::pair<QByteArray, QByteArray>>& statements)
    {
        TThinParamList list;
        for (const auto& [sql, blobs] : statements) {
            TThinParamItem* p = list.Add();
            p->SetName(QString::fromUtf8(sql));
            p->SetAsString(blobs);
        }
        TThinStringLine m;
        m.SetToken(ttApplyTransaction);
        m.SetDatasetId(9);
        m.AddField("127.0.0.1 Transaction");
        m.AddField(list.AsParamListText(true));
        m.AddField("ThinTest");
        m.AddField(QByteArray());
        return m;
    }

    /// All rows of a query (RowsToReturn -1); empty on error.
    std::vector<RowCells> Rows(const QByteArray& sql, int64_t options = 3)
    {
        Reply r = Open(sql, -1, options);
        if (!r.ok())
            return {};
        QByteArray text;  // the parts of the result, in order
        for (TThinStringLine m : r.messages)
            if (m.Token() == ttPacketRows || m.Token() == ttPacketRows2) {
                m.ReadFieldInteger();
                text += m.ReadFieldView();
            }
        return ParseRows(text);
    }
};
