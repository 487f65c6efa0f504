#include "FbApi.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Database parameter buffer: version byte, then tag, one length byte, data.
class Dpb {
public:
    Dpb() { FBytes.push_back(static_cast<char>(isc_dpb_version1)); }
    void AddString(char tag, std::string_view value)
    {
        if (value.size() > 255)
            throw EFbError("connection parameter too long", 0, 0);
        FBytes.push_back(tag);
        FBytes.push_back(static_cast<char>(value.size()));
        FBytes.append(value);
    }
    void AddInt(char tag, int32_t value)
    {
        FBytes.push_back(tag);
        FBytes.push_back(4);
        for (int i = 0; i < 4; ++i)
            FBytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff));
    }
    short Size() const { return static_cast<short>(FBytes.size()); }
    const char* Data() const { return FBytes.data(); }

private:
    std::string FBytes;
};

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// The common part of attach and create: who we are, the UTF8 connection character set,
// and which provider may serve the path (so a local path never tries a network server).
Dpb BaseDpb(const FbConnectParams& p)
{
    Dpb dpb;
    const bool remote = FbIsRemoteDatabase(p.database);
    const std::string user = !p.user.empty() ? p.user : EnvOr("ISC_USER", "SYSDBA");
    dpb.AddString(isc_dpb_user_name, user);
    const std::string password = !p.password.empty() ? p.password : EnvOr("ISC_PASSWORD", "");
    if (remote && !password.empty())
        dpb.AddString(isc_dpb_password, password);
    if (!p.role.empty())
        dpb.AddString(isc_dpb_sql_role_name, p.role);
    dpb.AddString(isc_dpb_lc_ctype, "UTF8");
    // Embedded, old record versions are cleaned by the transaction that meets them
    // rather than by the engine's background thread: that thread's forced writes queued
    // behind every commit and start of the posting road, and each page it marked swept
    // cost the next update of that page one more forced write of its pointer page.
    //
    // The embedded engine shares one page cache among the attachments of this process, sized
    // when the first of them opens the database; a server's cache is its administrator's.
    // It takes the size as configuration: isc_dpb_num_buffers is ignored by the shared cache.
    std::string config = remote ? "Providers = Remote" : "Providers = Engine12\nGCPolicy = cooperative";
    if (!remote && p.pageBuffers > 0)
        config += "\nDefaultDbCachePages = " + std::to_string(p.pageBuffers);
    dpb.AddString(isc_dpb_config, config);
    return dpb;
}

bool IsDir(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string FbErrorText(const ISC_STATUS* status)
{
    std::string text;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.empty())
            text += "\n";
        text += buf;
    }
    return text.empty() ? std::string("unknown Firebird error") : text;
}

namespace {
// The engine reports a conflict as "deadlock" with the cause in a later code.
bool IsUpdateConflict(const ISC_STATUS* status)
{
    bool conflict = false;
    for (int i = 0; status[i] != isc_arg_end;) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds) {
            if (status[i + 1] == isc_update_conflict)
                conflict = true;
            if (status[i + 1] == isc_lock_timeout)
                return false;
        }
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return conflict;
}
}  // namespace

void FbCheck(const ISC_STATUS* status, const std::string& context)
{
    if (status[0] == 1 && status[1] != 0) {
        const std::string text = FbErrorText(status);
        throw EFbError(context.empty() ? text : context + ": " + text, isc_sqlcode(status), status[1],
                       IsUpdateConflict(status));
    }
}

void FbPrepareEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("FIREBIRD")) {
            for (const char* root : {"/usr/lib/x86_64-linux-gnu/firebird/3.0",
                                     "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                     "/usr/lib/firebird/3.0", "/opt/firebird"}) {
                if (::access((std::string(root) + "/plugins/libEngine12.so").c_str(), R_OK) == 0) {
                    ::setenv("FIREBIRD", root, 0);
                    break;
                }
            }
        }
        if (!std::getenv("FIREBIRD_LOCK")) {
            // The engine's own default is /tmp/firebird; when another user owns it we
            // take a folder of our own.
            const std::string shared = "/tmp/firebird";
            if (IsDir(shared) && ::access(shared.c_str(), W_OK | X_OK) != 0) {
                const std::string own = "/tmp/firebird-" + std::to_string(::getuid());
                ::mkdir(own.c_str(), 0700);
                ::setenv("FIREBIRD_LOCK", own.c_str(), 0);
            }
        }
    });
}

bool FbIsRemoteDatabase(const std::string& database)
{
    if (database.rfind("inet://", 0) == 0 || database.rfind("inet4://", 0) == 0 ||
        database.rfind("inet6://", 0) == 0 || database.rfind("xnet://", 0) == 0)
        return true;
    // host:path or host/port:path; a path starting with / . or ~ is a local file even
    // when its name holds a colon.
    const auto colon = database.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    return database[0] != '/' && database[0] != '.' && database[0] != '~';
}

std::unique_ptr<FbAttachment> FbAttachment::Open(const FbConnectParams& params)
{
    FbPrepareEnvironment();
    std::unique_ptr<FbAttachment> att(new FbAttachment);
    const Dpb dpb = BaseDpb(params);
    ISC_STATUS_ARRAY st;
    isc_attach_database(st, 0, params.database.c_str(), &att->FHandle, dpb.Size(), dpb.Data());
    FbCheck(st, "cannot open database " + params.database);
    return att;
}

std::unique_ptr<FbAttachment> FbAttachment::Create(const FbConnectParams& params, int pageSize)
{
    FbPrepareEnvironment();
    std::unique_ptr<FbAttachment> att(new FbAttachment);
    Dpb dpb = BaseDpb(params);
    dpb.AddInt(isc_dpb_page_size, pageSize);
    dpb.AddString(isc_dpb_set_db_charset, "UTF8");
    dpb.AddInt(isc_dpb_sql_dialect, 3);
    ISC_STATUS_ARRAY st;
    isc_create_database(st, 0, params.database.c_str(), &att->FHandle, dpb.Size(), dpb.Data(), 0);
    FbCheck(st, "cannot create database " + params.database);
    return att;
}

FbAttachment::~FbAttachment()
{
    if (FHandle) {
        ISC_STATUS_ARRAY st;
        // Transactions belong to their owners and are rolled back before this point.
        isc_detach_database(st, &FHandle);
        FHandle = 0;
    }
}

void FbAttachment::ExecuteImmediate(FbTransaction& tr, const std::string& sql)
{
    ISC_STATUS_ARRAY st;
    isc_dsql_execute_immediate(st, &FHandle, tr.Handle(), 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    FbCheck(st);
}

void FbAttachment::Drop()
{
    ISC_STATUS_ARRAY st;
    isc_drop_database(st, &FHandle);
    FbCheck(st, "cannot drop the database");
    FHandle = 0;
}

bool FbAttachment::ForcedWrites()
{
    const char items[] = {isc_info_forced_writes, isc_info_end};
    char buf[32];
    ISC_STATUS_ARRAY st;
    isc_database_info(st, &FHandle, sizeof items, items, sizeof buf, buf);
    FbCheck(st);
    if (static_cast<unsigned char>(buf[0]) != isc_info_forced_writes)
        throw EFbError("the engine did not say whether forced writes are on", 0, 0);
    const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
    return isc_vax_integer(buf + 3, len) != 0;
}

void FbAttachment::SetForcedWrites(const FbConnectParams& params, bool on)
{
    FbPrepareEnvironment();
    FbAttachment att;
    Dpb dpb = BaseDpb(params);
    dpb.AddInt(isc_dpb_force_write, on ? 1 : 0);
    ISC_STATUS_ARRAY st;
    isc_attach_database(st, 0, params.database.c_str(), &att.FHandle, dpb.Size(), dpb.Data());
    FbCheck(st, std::string("cannot turn forced writes ") + (on ? "on" : "off") + " for " + params.database);
}

std::string FbAttachment::EngineVersion()
{
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char buf[512];
    ISC_STATUS_ARRAY st;
    isc_database_info(st, &FHandle, sizeof items, items, sizeof buf, buf);
    FbCheck(st);
    // isc_info_firebird_version, 2-byte length, count, then counted strings.
    if (static_cast<unsigned char>(buf[0]) != isc_info_firebird_version)
        return {};
    const int len = static_cast<int>(isc_vax_integer(buf + 1, 2));
    if (len < 2 || len > static_cast<int>(sizeof buf) - 3)
        return {};
    const int n = static_cast<unsigned char>(buf[4]);
    return std::string(buf + 5, std::min(n, len - 2));
}

FbTransaction::FbTransaction(FbAttachment& att, int lockTimeout, Access access)
    : FAttachment(att), FLockTimeout(lockTimeout), FAccess(access)
{
    Start();
}

FbTransaction::~FbTransaction()
{
    if (FHandle) {
        ISC_STATUS_ARRAY st;
        isc_rollback_transaction(st, &FHandle);
        FHandle = 0;
    }
}

void FbTransaction::Start()
{
    if (FHandle)
        return;
    std::string tpb;
    tpb.push_back(static_cast<char>(isc_tpb_version3));
    tpb.push_back(static_cast<char>(FAccess == Access::ReadOnly ? isc_tpb_read : isc_tpb_write));
    tpb.push_back(static_cast<char>(isc_tpb_read_committed));
    tpb.push_back(static_cast<char>(isc_tpb_rec_version));
    if (FLockTimeout > 0) {
        tpb.push_back(static_cast<char>(isc_tpb_wait));
        tpb.push_back(static_cast<char>(isc_tpb_lock_timeout));
        tpb.push_back(4);
        for (int i = 0; i < 4; ++i)
            tpb.push_back(static_cast<char>((static_cast<uint32_t>(FLockTimeout) >> (8 * i)) & 0xff));
    } else {
        tpb.push_back(static_cast<char>(isc_tpb_nowait));
    }
    ISC_STATUS_ARRAY st;
    isc_start_transaction(st, &FHandle, 1, FAttachment.Handle(), static_cast<unsigned short>(tpb.size()),
                          tpb.data());
    FbCheck(st, "cannot start a transaction");
}

void FbTransaction::Commit()
{
    if (!FHandle)
        return;
    ISC_STATUS_ARRAY st;
    isc_commit_transaction(st, &FHandle);
    FbCheck(st);
}

void FbTransaction::CommitRetaining()
{
    ISC_STATUS_ARRAY st;
    isc_commit_retaining(st, &FHandle);
    FbCheck(st);
}

void FbTransaction::Rollback()
{
    if (!FHandle)
        return;
    ISC_STATUS_ARRAY st;
    isc_rollback_transaction(st, &FHandle);
    FbCheck(st);
}

void FbTransaction::RollbackRetaining()
{
    if (!FHandle)
        return;
    ISC_STATUS_ARRAY st;
    isc_rollback_retaining(st, &FHandle);
    FbCheck(st);
}
