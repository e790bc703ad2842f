// The stand-in source manager at the protocol level: the manager's own
// triplets, the test source's sequence rules, the memory handles.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/twain_dsm/test_source_script.h"
#include "platform/twain_dsm/twain.h"
#include "platform/twain_dsm/twain_memory.h"

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                               TW_UINT16 MSG, TW_MEMREF pData);

namespace {

// Keeps one application and one source identity across calls, so that what an earlier triplet
// wrote into them, such as the id given at MSG_OPENDSM, is sent with the later ones. Nothing is
// closed on destruction: a test sends the closing triplets itself.
class Protocol {
public:
    Protocol() { std::memset(&app, 0, sizeof app); }
    // A null destination addresses the manager itself instead of a source.
    TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, &source, dg, dat, msg, data);
    }
    // Ask directly after the failing call, since a later triplet may replace the condition. The
    // return code of the query is dropped; if it wrote nothing, the zeroed status would read as
    // TWCC_SUCCESS.
    TW_UINT16 ManagerCondition() {
        TW_STATUS status{};
        Manager(DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_UINT16 SourceCondition() {
        TW_STATUS status{};
        Source(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_IDENTITY app;
    TW_IDENTITY source{};
    TW_HANDLE parent = nullptr;
};

TEST(TwainStandIn, ManagerOpensOnceEnumeratesAndKeepsItsSourceUntilClosed) {
    Protocol p;
    EXPECT_EQ(p.Manager(DAT_IDENTITY, MSG_GETFIRST, &p.source), TWRC_FAILURE);  // not open yet
    EXPECT_EQ(p.ManagerCondition(), TWCC_SEQERROR);
    ASSERT_EQ(p.Manager(DAT_PARENT, MSG_OPENDSM, &p.parent), TWRC_SUCCESS);
    EXPECT_NE(p.app.Id, 0u);  // the manager assigns the application its id
    EXPECT_EQ(p.Manager(DAT_PARENT, MSG_OPENDSM, &p.parent), TWRC_FAILURE);
    EXPECT_EQ(p.ManagerCondition(), TWCC_SEQERROR);

    std::vector<std::string> names;
    TW_IDENTITY listed{};
    // Only the first round asks with MSG_GETFIRST. Any code but TWRC_SUCCESS ends the loop, a
    // failure as well as the end of the list, so the comparison of the names is what detects an
    // early stop.
    for (TW_UINT16 msg = MSG_GETFIRST; p.Manager(DAT_IDENTITY, msg, &listed) == TWRC_SUCCESS; msg = MSG_GETNEXT)
        names.emplace_back(listed.ProductName);
    EXPECT_EQ(names, (std::vector<std::string>{"Vuma Test Source", "Vuma Test Source B"}));

    // Id 0 and no name: the default source.
    ASSERT_EQ(p.Manager(DAT_IDENTITY, MSG_OPENDS, &p.source), TWRC_SUCCESS);
    EXPECT_STREQ(p.source.ProductName, "Vuma Test Source");
    EXPECT_EQ(p.source.ProtocolMajor, 1);
    EXPECT_EQ(p.source.ProtocolMinor, 8);
    TW_IDENTITY second{};
    // A zeroed identity asks for the default source, just as the successful open did; the one
    // difference is that a source is open now.
    EXPECT_EQ(p.Manager(DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);
    EXPECT_EQ(p.Manager(DAT_PARENT, MSG_CLOSEDSM, &p.parent), TWRC_FAILURE);  // a source is still open
    EXPECT_EQ(p.Manager(DAT_IDENTITY, MSG_CLOSEDS, &p.source), TWRC_SUCCESS);
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &p.parent), TWRC_FAILURE);  // gone
    // The source is closed, so the manager answers for it and holds the condition.
    EXPECT_EQ(p.ManagerCondition(), TWCC_BADDEST);
    EXPECT_EQ(p.Manager(DAT_PARENT, MSG_CLOSEDSM, &p.parent), TWRC_SUCCESS);
}

TEST(TwainStandIn, TestSourceKeepsToTheProtocolSequence) {
    twain_stand_in::TestSourceScript script;
    // Two images are scripted, yet without a user action none is announced after enabling. The
    // refused image info and end of transfer below depend on that.
    script.ui_action = twain_stand_in::UiAction::None;
    script.images.resize(2);
    twain_stand_in::ConfigureTestSource(script);
    Protocol p;
    ASSERT_EQ(p.Manager(DAT_PARENT, MSG_OPENDSM, &p.parent), TWRC_SUCCESS);
    ASSERT_EQ(p.Manager(DAT_IDENTITY, MSG_OPENDS, &p.source), TWRC_SUCCESS);

    // Capabilities only while open and not enabled; a ONEVALUE in a handle.
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, twain_memory::Alloc(sizeof(TW_ONEVALUE))};
    const TW_ONEVALUE memory{TWTY_UINT16, TWSX_MEMORY};
    // The container is a handle, not a pointer: it is locked to be written and unlocked again
    // before the source gets it.
    std::memcpy(twain_memory::Lock(cap.hContainer), &memory, sizeof memory);
    twain_memory::Unlock(cap.hContainer);
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
    EXPECT_EQ(twain_stand_in::Log().xfer_mech, TWSX_MEMORY);

    TW_USERINTERFACE ui{0, 0, nullptr};
    ASSERT_EQ(p.Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // The same container was accepted before enabling, so the refusal comes from the state and not
    // from the data. It can be freed only after this second use.
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_FAILURE);
    EXPECT_EQ(p.SourceCondition(), TWCC_SEQERROR);
    twain_memory::Free(cap.hContainer);

    // Nothing to transfer before the source has announced an image.
    TW_IMAGEINFO info{};
    EXPECT_EQ(p.Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(p.SourceCondition(), TWCC_SEQERROR);
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_FAILURE);
    // An event that is not the source's is passed on.
    TW_EVENT event{nullptr, MSG_XFERREADY};
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    // The message was preset to MSG_XFERREADY, so MSG_NULL proves that the source wrote the field.
    EXPECT_EQ(event.TWMessage, MSG_NULL);

    // Closing runs in the reverse order of opening and leaves the manager closed, the state in
    // which the enumeration test expects to start.
    EXPECT_EQ(p.Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(p.Manager(DAT_IDENTITY, MSG_CLOSEDS, &p.source), TWRC_SUCCESS);
    EXPECT_EQ(p.Manager(DAT_PARENT, MSG_CLOSEDSM, &p.parent), TWRC_SUCCESS);
}

TEST(TwainStandIn, MemoryHandlesAreZeroFilledAndRefuseForeignPointers) {
    TW_HANDLE handle = twain_memory::Alloc(10);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(twain_memory::Size(handle), 10u);
    const auto* bytes = static_cast<const std::uint8_t*>(twain_memory::Lock(handle));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], 0);
    twain_memory::Unlock(handle);
    twain_memory::Free(handle);

    // The strict alignment rules out a refusal that rests merely on a misaligned address.
    alignas(std::max_align_t) char foreign[64] = {};
    EXPECT_EQ(twain_memory::Lock(foreign), nullptr);
    EXPECT_EQ(twain_memory::Size(foreign), 0u);
    EXPECT_EQ(twain_memory::Lock(nullptr), nullptr);
    // Any bytes added to SIZE_MAX for bookkeeping would wrap round to a small size; the answer
    // must be null, not a short block.
    EXPECT_EQ(twain_memory::Alloc(SIZE_MAX), nullptr);
}

}  // namespace
