/*
 * Takes images from a TWAIN source through the source manager's single entry point: load the
 * manager library, open the manager, open and enable a source, transfer images natively, by file
 * or by memory, then step back down. nState records how far the session has come; DsmCall and
 * DsCall move it according to the request sent and the code that came back, and most methods judge
 * their success by it. Events enter through FilterMessage, whose answer from the source starts
 * TransferImages or the closing of the source. The library handle, the entry point and SourceId
 * are static and shared between objects, while the state and the last return code belong to one
 * object.
 */
#include "image_input/twain/ttwain.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "platform/dialog_service.h"
#include "platform/twain_dsm/twain_memory.h"

#ifndef VUMA_TWAIN_DSM_DEFAULT_PATH
#define VUMA_TWAIN_DSM_DEFAULT_PATH ""
#endif

void* TTwain::hDSMLib = nullptr;
DSMENTRYPROC TTwain::pSM_Entry = nullptr;
int TTwain::nAvailable = 0;
TW_IDENTITY TTwain::SourceId{};

namespace {

void ShowMessage(const char* text) { platform::Dialogs().Show(platform::MessageKind::Plain, text); }

// The field is cleared first and at most 33 characters are copied, so it ends in a NUL whatever
// the length: a text of 40 characters keeps its first 33.
void CopyText(char (&target)[34], const char* text) {
    std::memset(target, 0, sizeof target);
    std::strncpy(target, text, sizeof target - 1);
}

TW_IDENTITY ApplicationIdentity() {
    TW_IDENTITY id;
    std::memset(&id, 0, sizeof id);
    id.Id = 0;  // the manager assigns the real one at MSG_OPENDSM
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 8;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(id.Manufacturer, "Quabe");
    CopyText(id.ProductFamily, "TTwain application");
    CopyText(id.ProductName, "TWAIN Application");
    return id;
}

// A file that opens as a regular file, or nothing.
std::optional<ubrix::RegularFile> OpenLibraryFile(const std::string& path) {
    try {
        return ubrix::OpenRegularFile(path);
    } catch (const ubrix::io_error&) {
        return std::nullopt;
    }
}

}  // namespace

// nState starts at 0, below PRE_SESSION, so this SetState counts as a change. The StateChanged it
// reaches is the base one, because a subclass's override is not yet in effect during base
// construction.
TTwain::TTwain() : AppId(ApplicationIdentity()) { SetState(PRE_SESSION); }

// The order matters: UnloadSourceManager acts only in SOURCE_MANAGER_LOADED, the state a
// successful CloseSourceManager leaves behind. Overrides in a subclass are gone by now, so one
// that needs its hooks on the way down has to step down in its own destructor.
TTwain::~TTwain() {
    CloseSourceManager(nullptr);
    UnloadSourceManager();
}

std::string TTwain::SourceManagerPath() {
    const char* configured = std::getenv("VUMA_TWAIN_DSM");
    if (configured && *configured) return configured;
    return VUMA_TWAIN_DSM_DEFAULT_PATH;
}

// The hook runs after nState is stored and only for a real change, so an override that calls
// GetState sees the new value.
void TTwain::SetState(std::int8_t state) {
    if (state == nState) return;
    nState = state;
    StateChanged(state);
}

// The result can still be null, namely when no QCoreApplication exists.
TTwain::Window TTwain::ParentWindow(Window window) const {
    return window ? window : QCoreApplication::instance();
}

// The first call loads the library and keeps the outcome, so a failed load is neither tried again
// here nor reported twice. When that load succeeds, the library stays loaded and this object is
// left in SOURCE_MANAGER_LOADED.
bool TTwain::IsAvailable() {
    if (pSM_Entry) return true;
    if (nAvailable == 0) nAvailable = LoadSourceManager() ? 1 : -1;
    return nAvailable > 0;
}

// --- calls into the manager -------------------------------------------------

bool TTwain::Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (!pSM_Entry) return false;
    // The raw code is kept in rc because the result is true for TWRC_SUCCESS alone: TWRC_XFERDONE,
    // TWRC_CHECKSTATUS, TWRC_DSEVENT and TWRC_CANCEL all give false here and are told apart later
    // through rc.
    rc = pSM_Entry(&AppId, dest, dg, dat, msg, data);
    return rc == TWRC_SUCCESS;
}

// Talks to the manager itself, hence the null destination. Opening and closing the manager and
// opening a source move the state only on success; closing a source is addressed to the source and
// so is handled in DsCall.
bool TTwain::DsmCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (!pSM_Entry) return false;
    const bool ok = Call(nullptr, dg, dat, msg, data);
    if (ok && dg == DG_CONTROL) {
        if (dat == DAT_PARENT && msg == MSG_OPENDSM) SetState(SOURCE_MANAGER_OPEN);
        else if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) SetState(SOURCE_MANAGER_LOADED);
        else if (dat == DAT_IDENTITY && msg == MSG_OPENDS) SetState(SOURCE_OPEN);
    }
    return ok;
}

// Talks to the source in SourceId and works out the new state from the request and rc. The result
// is wider than that of Call: enabling with TWRC_CHECKSTATUS and an image transfer with
// TWRC_XFERDONE also count as success.
bool TTwain::DsCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (!pSM_Entry) return false;
    bool ok = Call(&SourceId, dg, dat, msg, data);
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_EVENT:
            if (msg == MSG_PROCESSEVENT) {
                // The message is read whatever ok says, since an event the source takes for itself
                // comes back as TWRC_DSEVENT, which makes ok false.
                const TW_UINT16 message = static_cast<TW_EVENT*>(data)->TWMessage;
                if (message == MSG_XFERREADY) SetState(TRANSFER_READY);
                else if (message == MSG_CLOSEDSREQ) SetState(SOURCE_ENABLED);
            }
            break;
        case DAT_PENDINGXFERS:
            if (msg == MSG_RESET && ok) {
                SetState(SOURCE_ENABLED);
            } else if (msg == MSG_ENDXFER) {
                if (ok) {
                    // Count is the number of images still waiting. With 2 left the state returns
                    // to TRANSFER_READY and TransferImages makes another pass; with 0 it falls
                    // straight to SOURCE_ENABLED.
                    SetState(static_cast<TW_PENDINGXFERS*>(data)->Count != 0 ? TRANSFER_READY : SOURCE_ENABLED);
                } else if (nState > SOURCE_ENABLED) {
                    // The state is lowered although the call failed; otherwise EndXfer would
                    // report failure and DropToState would stop at TRANSFERRING.
                    SetState(SOURCE_ENABLED);
                    ShowMessage("TWAIN error: unexpected ENDXFER failure.");
                }
            }
            break;
        case DAT_USERINTERFACE:
            if (msg == MSG_DISABLEDS && ok) {
                SetState(SOURCE_OPEN);
            } else if (msg == MSG_ENABLEDS && (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS)) {
                // TWRC_CHECKSTATUS means the source is enabled but did not follow the wish about
                // showing its interface, so it is accepted like success.
                SetState(SOURCE_ENABLED);
                ok = true;
            }
            break;
        case DAT_IDENTITY:
            if (msg == MSG_CLOSEDS && ok) SetState(SOURCE_MANAGER_OPEN);
            break;
        default: break;
        }
    } else if (dg == DG_IMAGE && msg == MSG_GET &&
               (dat == DAT_IMAGENATIVEXFER || dat == DAT_IMAGEFILEXFER || dat == DAT_IMAGEMEMXFER)) {
        // TWRC_SUCCESS is a block with more to follow, TWRC_XFERDONE the end of the image. Codes
        // other than these and TWRC_CANCEL leave both the state and bXferBegan alone, which is how
        // TransferImages recognises a refusal.
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
            SetState(TRANSFERRING);
            bXferBegan = true;
            ok = true;
        } else if (rc == TWRC_CANCEL) {
            // Cancelled, but the source left TRANSFER_READY: ending it moves on.
            SetState(TRANSFERRING);
            bXferBegan = true;
            ok = false;
        }
    }
    return ok;
}

// --- stepping up ------------------------------------------------------------

bool TTwain::LoadSourceManager() {
    if (nState >= SOURCE_MANAGER_LOADED) return true;
    // An absolute path only: a bare name would make the loader search its paths.
    const std::string path = SourceManagerPath();
    const std::optional<ubrix::RegularFile> library =
        path.empty() || path[0] != '/' ? std::optional<ubrix::RegularFile>() : OpenLibraryFile(path);
    if (!library) {
        ShowMessage("TWAIN error: loadLibrary failed");
        hDSMLib = nullptr;
    } else {
        // The loader takes only a name: the library checked on its descriptor
        // is loaded through that descriptor's name, so it is the file checked.
        const std::string name = "/proc/self/fd/" + std::to_string(library->fd());
        // The name refers to an open descriptor, so library has to stay alive until dlopen
        // returns. RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
        hDSMLib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (hDSMLib) {
        void* entry = ::dlsym(hDSMLib, "DSM_Entry");
        if (entry) {
            pSM_Entry = reinterpret_cast<DSMENTRYPROC>(entry);
            // Replaces a -1 left by an earlier failed attempt.
            nAvailable = 1;
            SetState(SOURCE_MANAGER_LOADED);
        } else {
            ShowMessage("TWAIN error: GetProcAddress() failed");
            ::dlclose(hDSMLib);
            hDSMLib = nullptr;
        }
    }
    // Call and IsAvailable look only at pSM_Entry, so it must not outlast the library handle.
    if (!hDSMLib) pSM_Entry = nullptr;
    return nState >= SOURCE_MANAGER_LOADED;
}

bool TTwain::OpenSourceManager(Window window) {
    Window parent = ParentWindow(window);
    if (LoadSourceManager()) {
        TW_HANDLE handle = parent;
        DsmCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &handle);
    }
    // The state decides, not the call's result: a manager that is already open counts as success
    // even if it refuses to be opened again.
    return nState >= SOURCE_MANAGER_OPEN;
}

bool TTwain::OpenDefaultSource() {
    if (nState != SOURCE_MANAGER_OPEN) return false;
    // Id 0 and no product name: the manager opens its default source.
    SourceId.Id = 0;
    SourceId.ProductName[0] = 0;
    // The manager fills in SourceId for the source it opened, and DsCall uses that record as its
    // destination from then on.
    DsmCall(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &SourceId);
    return nState == SOURCE_OPEN;
}

bool TTwain::EnableSource(Window window) {
    if (nState != SOURCE_OPEN) return false;
    // This has to come before enabling, because SetCapOneValue works only in SOURCE_OPEN.
    // nXferMode can be sent unchanged since the XFER_ values equal TWAIN's own mechanism numbers,
    // for instance 2 for memory.
    SetCapOneValue(ICAP_XFERMECH, TWTY_UINT16, nXferMode);
    twUI.ShowUI = static_cast<TW_BOOL>(bShowUI);
    twUI.ModalUI = 0;
    uiParent = ParentWindow(window);
    // The record is a member because DisableSource hands the same one back with MSG_DISABLEDS.
    twUI.hParent = uiParent.data();
    DsCall(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &twUI);
    return nState == SOURCE_ENABLED;
}

// Climbs from wherever the session stands, skipping steps already taken: from SOURCE_MANAGER_OPEN
// only the opening and enabling of the source are left. A failed step skips the later ones and
// falls back to the starting state, so a manager that was open before the call stays open.
bool TTwain::OpenSource(Window window) {
    nSavedState = nState;
    Window parent = ParentWindow(window);
    bool ok = true;
    if (nState < SOURCE_MANAGER_OPEN && !OpenSourceManager(parent)) {
        ShowMessage("TWAIN error: cant open DSM");
        ok = false;
    }
    // Capabilities are negotiated between opening and enabling, in the one state where
    // SetCapOneValue accepts them, and only when this call opened the source.
    if (ok && nState < SOURCE_OPEN && (!OpenDefaultSource() || !NegotiateCapabilities())) {
        ShowMessage("TWAIN error: cant open source");
        ok = false;
    }
    if (ok && nState < SOURCE_ENABLED && !EnableSource(parent)) {
        ShowMessage("TWAIN error: cant enable source");
        ok = false;
    }
    if (ok) return true;
    DropToState(nSavedState, nullptr);
    // Set on failure too, so an owner waiting for bDone does not wait for an image that will not
    // come.
    bDone = 1;
    return false;
}

bool TTwain::SelectSource(Window window) {
    const std::int8_t start = nState;
    Window parent = ParentWindow(window);
    bool result = false;
    if (!OpenSourceManager(parent)) {
        ShowMessage("Unable to load & open TWAIN Source Manager");
    } else {
        TW_IDENTITY chosen;
        std::memset(&chosen, 0, sizeof chosen);
        // A missing default is no failure; only the selection below decides the result. The choice
        // is not copied to SourceId, because the manager makes it the default source that
        // OpenDefaultSource later asks for.
        DsmCall(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &chosen);
        result = DsmCall(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    }
    DropToState(start, parent);
    return result;
}

// --- stepping down ----------------------------------------------------------

bool TTwain::DisableSource() {
    // The cast gives null both for a window destroyed meanwhile, which the QPointer has cleared,
    // and for the application object, which is no widget.
    if (auto* widget = qobject_cast<QWidget*>(uiParent.data())) widget->raise();
    if (nState == SOURCE_ENABLED) DsCall(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &twUI);
    return nState < SOURCE_ENABLED;
}

bool TTwain::CloseSource() {
    // With nothing to close, no call is made, and LastReturnCode would otherwise still show the
    // code of some earlier call.
    rc = TWRC_SUCCESS;
    if (nState == SOURCE_ENABLED) DisableSource();
    // A separate test rather than an else: a successful DisableSource has just lowered the state
    // to SOURCE_OPEN, so one call goes from 5 through 4 to 3.
    if (nState == SOURCE_OPEN) DsCall(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &SourceId);
    return nState < SOURCE_OPEN;
}

bool TTwain::CloseSourceManager(Window window) {
    CloseSource();
    if (nState >= SOURCE_MANAGER_OPEN) {
        TW_HANDLE handle = ParentWindow(window);
        DsmCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &handle);
    }
    return nState < SOURCE_MANAGER_OPEN;
}

bool TTwain::UnloadSourceManager() {
    rc = TWRC_SUCCESS;
    if (nState == SOURCE_MANAGER_LOADED) {
        if (hDSMLib) ::dlclose(hDSMLib);
        hDSMLib = nullptr;
        pSM_Entry = nullptr;
        SetState(PRE_SESSION);
    }
    return nState == PRE_SESSION;
}

bool TTwain::EndXfer() {
    // The source writes the number of remaining images into pendingXfers, from which DsCall picks
    // the next state.
    if (nState == TRANSFERRING) DsCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pendingXfers);
    bDone = 1;
    return nState < TRANSFERRING;
}

// Ends the current image first, since MSG_RESET is sent only in TRANSFER_READY. With three more
// images waiting the state goes from 7 to 6 and then, by the reset, to 5; with none, EndXfer alone
// reaches 5.
bool TTwain::CancelXfers() {
    EndXfer();
    if (nState == TRANSFER_READY) {
        DsCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pendingXfers);
        if (nState == TRANSFER_READY) ShowMessage("TWAIN error: CancelXfers failed.");
    }
    bDone = 1;
    return nState < TRANSFER_READY;
}

// Steps down until the state is at or below target, reading the state anew each time because a
// step may cover several levels. From TRANSFERRING with no image left, a drop to PRE_SESSION
// passes 7, 5, 4, 3, 2, 1.
bool TTwain::DropToState(std::int8_t target, Window window) {
    Window parent = ParentWindow(window);
    while (nState > target) {
        bool stepped = false;
        switch (nState) {
        case TRANSFERRING: stepped = EndXfer(); break;
        case TRANSFER_READY: stepped = CancelXfers(); break;
        case SOURCE_ENABLED: stepped = DisableSource(); break;
        case SOURCE_OPEN: stepped = CloseSource(); break;
        case SOURCE_MANAGER_OPEN: stepped = CloseSourceManager(parent); break;
        case SOURCE_MANAGER_LOADED: stepped = UnloadSourceManager(); break;
        default: return false;
        }
        // A refused step leaves the state where it was, and repeating it could loop forever.
        if (!stepped) return false;
    }
    return true;
}

// --- capabilities and events ------------------------------------------------

bool TTwain::SetCapOneValue(TW_UINT16 capability, TW_UINT16 item_type, TW_UINT32 value) {
    if (nState != SOURCE_OPEN) return false;
    TW_CAPABILITY cap{capability, TWON_ONEVALUE, nullptr};
    while (!(cap.hContainer = twain_memory::Alloc(sizeof(TW_ONEVALUE)))) {
        if (platform::Dialogs().Ask(platform::MessageKind::Plain, "Internal error while preparing for TWAIN acquire.",
                                    platform::Buttons::RetryCancel) == platform::Answer::Cancel)
            return false;
    }
    const TW_ONEVALUE one{item_type, value};
    std::memcpy(twain_memory::Lock(cap.hContainer), &one, sizeof one);
    twain_memory::Unlock(cap.hContainer);
    const bool ok = DsCall(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    // The container stays the application's after MSG_SET, so it is freed whether or not the
    // source took the value.
    twain_memory::Free(cap.hContainer);
    return ok;
}

bool TTwain::FilterMessage(QEvent* message) {
    if (nState < SOURCE_ENABLED) return false;
    // Starts as MSG_NULL so that a source which leaves the field alone triggers neither branch
    // below.
    TW_EVENT event{message, MSG_NULL};
    DsCall(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // Saved at once, because the transfer or closing below makes further calls that overwrite rc.
    const bool handled = rc == TWRC_DSEVENT;
    if (event.TWMessage == MSG_XFERREADY) TransferImages();
    else if (event.TWMessage == MSG_CLOSEDSREQ) CloseSourceRequest();
    return handled;
}

// Qt takes no single events out of its queue: one round of processing hands
// every pending event to the application-wide filter, which offers it to the
// source first.
void TTwain::PumpMessages() {
    if (nState >= SOURCE_ENABLED && QCoreApplication::instance()) QCoreApplication::processEvents();
}

// --- transfers ----------------------------------------------------------------

void TTwain::TransferImages() {
    // Each pass handles one image; the loop goes on while ending a transfer leaves the state at
    // TRANSFER_READY.
    while (nState == TRANSFER_READY) {
        bXferBegan = false;
        bool ok = true;
        switch (nXferMode) {
        case XFER_FILE: ok = FileXfer(); break;
        case XFER_MEMORY: ok = MemoryXfer(); break;
        default: ok = NativeXfer(); break;
        }
        if (nXferMode == XFER_MEMORY && !ok) DropToState(SOURCE_ENABLED, nullptr);
        // A file transfer cancelled by the source returns with the state still at TRANSFERRING.
        // Dropping to SOURCE_ENABLED ends it and discards whatever else is pending.
        if (nState > TRANSFER_READY) {
            DropToState(SOURCE_ENABLED, nullptr);
            break;
        }
        // A source that refuses the transfer and stays ready would be asked
        // again and again: give up its pending images instead.
        if (nState == TRANSFER_READY && !bXferBegan) {
            CancelXfers();
            break;
        }
    }
}

bool TTwain::MemoryXfer() {
    TW_SETUPMEMXFER setup{};
    if (!DsCall(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup)) {
        bDone = 1;
        return false;
    }
    TW_IMAGEINFO info;
    std::memset(&info, 0, sizeof info);
    if (!DsCall(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) {
        bDone = 1;
        return false;
    }
    if (!ImageInfo(info)) {
        bDone = 1;
        return false;
    }
    TW_IMAGEMEMXFER block;
    std::memset(&block, 0, sizeof block);
    if (!AllocateTransferBuffer(setup.MinBufSize, setup.MaxBufSize, setup.Preferred, &block.Memory)) {
        bDone = 1;
        TransferDone(false);
        return false;
    }
    const TW_MEMORY buffer = block.Memory;
    const std::int64_t length = info.ImageLength;
    std::int64_t rows = 0;
    for (;;) {
        block.Memory = buffer;  // the source fills the rest, never our buffer's description
        if (!DsCall(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &block)) break;
        // Rows are counted only up to the announced length: with 96 of 100 counted, a block of 8
        // adds 4. Once the count is full, further blocks are no longer passed on.
        const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(length - rows, block.Rows));
        if (n != 0) {
            if (!MemoryBlockReceived(static_cast<int>(rows), &block)) break;
            rows += n;
        }
        if (rc == TWRC_XFERDONE) {
            // The source has declared the image finished, so it counts as complete even if fewer
            // rows arrived. Leaving the loop through a failed call keeps the true count, and
            // TransferDone gets false when rows are missing.
            rows = length;
            break;
        }
    }
    // Restored once more because the last call may have altered the description, and the buffer
    // must be freed by the pointer it was allocated with.
    block.Memory = buffer;
    FreeTransferBuffer(&block.Memory);
    EndXfer();
    PumpMessages();
    TransferDone(rows == length);
    return true;
}

bool TTwain::MemoryBlockReceived(int first_row, TW_IMAGEMEMXFER* block) {
    const auto* base = static_cast<const std::uint8_t*>(block->Memory.TheMem);
    // Limits the rows to what was both written and fits the buffer. With 250 bytes held and 100
    // per row, rows at offsets 0, 100 and 200 are offered, the last with only 50 bytes, so an
    // override of RowReceived must not assume a full row.
    const std::uint64_t held = std::min<std::uint64_t>(block->BytesWritten, block->Memory.Length);
    if (block->BytesPerRow == 0) return true;
    for (std::uint32_t i = 0; i < block->Rows; ++i) {
        // Rows that start beyond the bytes the block holds have no data to offer.
        const std::uint64_t offset = std::uint64_t(i) * block->BytesPerRow;
        if (offset >= held || std::int64_t(first_row) + i > INT32_MAX) break;
        RowReceived(static_cast<int>(first_row + std::int64_t(i)), base + offset, block);
    }
    return true;
}

bool TTwain::NativeXfer() {
    TW_HANDLE handle = nullptr;
    DsCall(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    // Tested before EndXfer, which overwrites rc. Only TWRC_XFERDONE comes with an image.
    if (rc != TWRC_XFERDONE) handle = nullptr;
    EndXfer();
    PumpMessages();
    // Ownership of the handle passes to the hook: the base version frees it, so an override has to
    // do so itself.
    if (handle) DibReceived(handle);
    return handle != nullptr;
}

bool TTwain::FileXfer() {
    TW_SETUPFILEXFER setup;
    std::memset(&setup, 0, sizeof setup);
    if (!DsCall(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup)) return false;
    int format = setup.Format;
    // The hook may change the format and the setup record before they go back to the source.
    // Returning false abandons the transfer without a call to FileTransferDone.
    if (!SetupFileTransfer(&format, &setup)) return false;
    setup.Format = static_cast<TW_UINT16>(format);
    if (!DsCall(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup)) {
        FileTransferDone(nullptr);
        return false;
    }
    if (!DsCall(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr)) {
        // A null setup tells the hook that no file was delivered.
        FileTransferDone(nullptr);
        return false;
    }
    EndXfer();
    PumpMessages();
    FileTransferDone(&setup);
    return true;
}

// --- base hooks ---------------------------------------------------------------

bool TTwain::NegotiateCapabilities() { return true; }

void TTwain::CloseSourceRequest() { CloseSource(); }

void TTwain::DibReceived(TW_HANDLE dib) { twain_memory::Free(dib); }

bool TTwain::ImageInfo(TW_IMAGEINFO) { return true; }

bool TTwain::RowReceived(int, const std::uint8_t*, TW_IMAGEMEMXFER*) { return true; }

void TTwain::TransferDone(bool) { bDone = 1; }

bool TTwain::AllocateTransferBuffer(TW_UINT32, TW_UINT32, TW_UINT32 preferred, TW_MEMORY* memory) {
    // At least one byte is requested, because malloc(0) may return null and would look like
    // exhausted memory. Length still reports the preferred size.
    void* block = std::malloc(preferred ? preferred : 1);
    if (!block) {
        ShowMessage("Cant allocate memory buffer!");
        return false;
    }
    memory->Flags = TWMF_APPOWNS | TWMF_POINTER;
    memory->Length = preferred;
    memory->TheMem = block;
    return true;
}

// Counterpart of the malloc in AllocateTransferBuffer: a subclass that allocates differently has
// to override both.
void TTwain::FreeTransferBuffer(TW_MEMORY* memory) {
    std::free(memory->TheMem);
    memory->TheMem = nullptr;
}

bool TTwain::SetupFileTransfer(int*, TW_SETUPFILEXFER*) { return true; }

void TTwain::FileTransferDone(TW_SETUPFILEXFER*) {}

void TTwain::StateChanged(int) {}
