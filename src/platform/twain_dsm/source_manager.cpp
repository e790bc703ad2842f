// The stand-in source manager: DSM_Entry over a fixed list of sources, all
// backed by the scriptable test source.
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/twain_dsm/select_dialog.h"
#include "platform/twain_dsm/test_source.h"
#include "platform/twain_dsm/test_source_script.h"
#include "platform/twain_dsm/twain.h"

namespace twain_stand_in {
namespace {

// The single state behind DSM_Entry and the test functions. A source is open exactly while
// open_source is set, and open_id is then its nonzero id. The script is kept here because it is
// set before a source exists, and the log because it outlives the source.
struct Manager {
    bool open = false;
    TW_HANDLE parent = nullptr;
    TW_UINT16 condition = TWCC_SUCCESS;
    // Starts at 1 because an Id of 0 means that none was given yet. Applications and sources draw
    // from the same counter.
    TW_UINT32 next_id = 1;
    std::vector<TW_IDENTITY> sources;
    std::size_t default_source = 0;
    // The index the next MSG_GETNEXT hands out.
    std::size_t enumerated = 0;
    std::unique_ptr<TestSource> open_source;
    TW_UINT32 open_id = 0;
    TestSourceScript script;
    TestSourceLog log;
};

// Copies at most 33 characters over a zeroed field, so the last byte stays 0 and a longer name is
// cut.
void CopyText(char (&target)[34], const char* text) {
    std::memset(target, 0, sizeof target);
    std::strncpy(target, text, sizeof target - 1);
}

// Id stays 0 here; MSG_OPENDS sets it in the caller's copy when the source is opened.
TW_IDENTITY MakeSourceIdentity(const char* name) {
    TW_IDENTITY identity;
    std::memset(&identity, 0, sizeof identity);
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    CopyText(identity.Version.Info, "1.0");
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 8;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(identity.Manufacturer, "Vuma");
    CopyText(identity.ProductFamily, "Stand-in sources");
    CopyText(identity.ProductName, name);
    return identity;
}

// Never destroyed: the program's session object closes the manager from its
// own static destructor, which may run after this library's statics are gone.
Manager& TheManager() {
    // The lambda runs once, at the first call, so both sources are listed before default_source is
    // used as an index.
    static Manager* const manager = [] {
        auto* m = new Manager;
        m->sources.push_back(MakeSourceIdentity("Vuma Test Source"));
        m->sources.push_back(MakeSourceIdentity("Vuma Test Source B"));
        return m;
    }();
    return *manager;
}

// The return code says only that the call failed; the reason waits in condition for a DAT_STATUS
// call.
TW_UINT16 Fail(Manager& m, TW_UINT16 condition) {
    m.condition = condition;
    return TWRC_FAILURE;
}

// Serves the source list, the choice of a default and the opening and closing of a source. The
// identity is both input (a name or id to look for) and output.
TW_UINT16 IdentityCall(Manager& m, TW_UINT16 msg, TW_IDENTITY* identity) {
    if (!m.open) return Fail(m, TWCC_SEQERROR);
    if (!identity) return Fail(m, TWCC_BADVALUE);
    switch (msg) {
    case MSG_GETDEFAULT: *identity = m.sources[m.default_source]; return TWRC_SUCCESS;
    // Restarts the walk and then acts as MSG_GETNEXT. With two sources, MSG_GETFIRST gives index
    // 0, MSG_GETNEXT gives index 1, and the call after that returns TWRC_ENDOFLIST.
    case MSG_GETFIRST: m.enumerated = 0; [[fallthrough]];
    case MSG_GETNEXT:
        if (m.enumerated >= m.sources.size()) return TWRC_ENDOFLIST;
        *identity = m.sources[m.enumerated++];
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        std::vector<std::string> names;
        // The default is highlighted unless the caller's identity names a listed source, which
        // then takes its place.
        int preselected = static_cast<int>(m.default_source);
        for (std::size_t i = 0; i < m.sources.size(); ++i) {
            names.emplace_back(m.sources[i].ProductName);
            if (identity->ProductName[0] && std::strncmp(identity->ProductName, m.sources[i].ProductName, 34) == 0)
                preselected = static_cast<int>(i);
        }
        const int chosen = RunSelectDialog(names, preselected);
        // A cancel leaves both the default and the caller's identity as they were.
        if (chosen < 0 || chosen >= static_cast<int>(m.sources.size())) return TWRC_CANCEL;
        m.default_source = static_cast<std::size_t>(chosen);
        *identity = m.sources[m.default_source];
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        if (m.open_source) return Fail(m, TWCC_MAXCONNECTIONS);
        std::size_t index = m.default_source;
        // A blank identity opens the default source. Otherwise the name alone decides, with index
        // set to the list's size as the mark for not found: an Id of 5 with an empty name matches
        // nothing and fails with TWCC_NODS.
        if (identity->Id != 0 || identity->ProductName[0] != 0) {
            index = m.sources.size();
            for (std::size_t i = 0; i < m.sources.size(); ++i)
                if (std::strncmp(identity->ProductName, m.sources[i].ProductName, 34) == 0) index = i;
            if (index == m.sources.size()) return Fail(m, TWCC_NODS);
        }
        // The source takes its own copy of the script. Whichever entry was chosen, the same script
        // runs; index only selects the identity returned.
        m.open_source = std::make_unique<TestSource>(m.script);
        m.open_id = m.next_id++;
        *identity = m.sources[index];
        // Must follow the copy above, which brings the list entry's Id of 0. Later calls are
        // matched to the open source by this id.
        identity->Id = m.open_id;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!m.open_source || identity->Id != m.open_id) return Fail(m, TWCC_NODS);
        m.open_source.reset();
        m.open_id = 0;
        return TWRC_SUCCESS;
    default: return Fail(m, TWCC_BADPROTOCOL);
    }
}

// Handles the manager's own operations. DAT_STATUS works even while the manager is closed, so a
// failed MSG_OPENDSM can still be explained.
TW_UINT16 ManagerCall(Manager& m, TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (dg != DG_CONTROL) return Fail(m, TWCC_BADPROTOCOL);
    switch (dat) {
    case DAT_PARENT:
        if (!data) return Fail(m, TWCC_BADVALUE);
        if (msg == MSG_OPENDSM) {
            if (m.open) return Fail(m, TWCC_SEQERROR);
            m.open = true;
            m.parent = *static_cast<TW_HANDLE*>(data);
            // An application that already carries an id keeps it.
            if (origin->Id == 0) origin->Id = m.next_id++;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            // The source has to be closed first; the manager does not close it on the caller's
            // behalf.
            if (!m.open || m.open_source) return Fail(m, TWCC_SEQERROR);
            m.open = false;
            m.parent = nullptr;
            return TWRC_SUCCESS;
        }
        return Fail(m, TWCC_BADPROTOCOL);
    case DAT_IDENTITY: return IdentityCall(m, msg, static_cast<TW_IDENTITY*>(data));
    case DAT_STATUS:
        if (msg != MSG_GET || !data) return Fail(m, TWCC_BADPROTOCOL);
        static_cast<TW_STATUS*>(data)->ConditionCode = m.condition;
        static_cast<TW_STATUS*>(data)->Reserved = 0;
        return TWRC_SUCCESS;
    default: return Fail(m, TWCC_BADPROTOCOL);
    }
}

// Routes a call to the manager or to the open source. Each keeps its own condition, so a
// DAT_STATUS without a destination reports the manager's and one with a destination the source's.
TW_UINT16 Dispatch(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data) {
    Manager& m = TheManager();
    if (!origin) return Fail(m, TWCC_BADPROTOCOL);
    // Opening and closing sources are the manager's, whatever the destination.
    if (!dest || (dg == DG_CONTROL && (dat == DAT_IDENTITY || dat == DAT_PARENT))) {
        // Clearing first lets a successful call leave TWCC_SUCCESS behind. A status call puts the
        // old value back, so asking twice gives the same answer.
        const TW_UINT16 condition_before = m.condition;
        m.condition = TWCC_SUCCESS;
        // DAT_STATUS reports the condition of the call before it.
        if (dat == DAT_STATUS) m.condition = condition_before;
        return ManagerCall(m, origin, dg, dat, msg, data);
    }
    if (!m.open_source || dest->Id != m.open_id) {
        // Clears the message so that the caller does not act on a value left in the event
        // structure from before.
        if (dat == DAT_EVENT && data) static_cast<TW_EVENT*>(data)->TWMessage = MSG_NULL;
        return Fail(m, TWCC_BADDEST);
    }
    return m.open_source->Entry(dg, dat, msg, data);
}

}  // namespace

TestSourceLog& MutableLog() { return TheManager().log; }

// Takes effect at the next MSG_OPENDS, since a source already open keeps the script it was built
// with. The log is emptied at once.
void ConfigureTestSource(const TestSourceScript& script) {
    Manager& m = TheManager();
    m.script = script;
    m.log = TestSourceLog{};
}

const TestSourceLog& Log() { return TheManager().log; }

// Counts failed calls as well as successful ones, but gives 0 for DAT_EVENT, which DSM_Entry does
// not log.
int CountCalls(TW_UINT16 dat, TW_UINT16 msg) {
    int n = 0;
    for (const Triplet& t : TheManager().log.calls) n += t.dat == dat && t.msg == msg;
    return n;
}

std::string DefaultSourceName() {
    const Manager& m = TheManager();
    return m.sources[m.default_source].ProductName;
}

}  // namespace twain_stand_in

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                                      TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                      TW_MEMREF pData) {
    using namespace twain_stand_in;
    TW_UINT16 rc;
    // Nothing may unwind into the caller through a C entry point.
    try {
        rc = Dispatch(pOrigin, pDest, DG, DAT, MSG, pData);
    } catch (const std::bad_alloc&) {
        // Set directly because the exception skipped the Fail that would have recorded a reason.
        TheManager().condition = TWCC_LOWMEMORY;
        rc = TWRC_FAILURE;
    } catch (...) {
        TheManager().condition = TWCC_BUMMER;
        rc = TWRC_FAILURE;
    }
    if (DAT != DAT_EVENT) {
        // The log can itself run out of memory, and this point lies outside the try block above,
        // so it needs its own.
        try {
            TheManager().log.calls.push_back({pDest != nullptr, DG, DAT, MSG, rc});
        } catch (...) {
            ++TheManager().log.lost_calls;  // nothing may unwind into the caller
        }
    }
    return rc;
}
