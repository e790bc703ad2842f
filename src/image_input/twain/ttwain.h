// TTwain: one session with an image source through the source manager's
// single entry point, walking the protocol's seven states, with virtual hooks
// through which a subclass negotiates, receives images and ends transfers.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>

#include "platform/twain_dsm/twain.h"

class QEvent;
class QObject;

class TTwain {
public:
    enum : std::int8_t {
        PRE_SESSION = 1,
        SOURCE_MANAGER_LOADED = 2,
        SOURCE_MANAGER_OPEN = 3,
        SOURCE_OPEN = 4,
        SOURCE_ENABLED = 5,
        TRANSFER_READY = 6,
        TRANSFERRING = 7,
    };
    enum : std::uint8_t { XFER_NATIVE = 0, XFER_FILE = 1, XFER_MEMORY = 2 };

    // A window is a QObject (a widget or the application object); null
    // stands for the application.
    using Window = QObject*;

    TTwain();
    virtual ~TTwain();
    TTwain(const TTwain&) = delete;
    TTwain& operator=(const TTwain&) = delete;

    // The source-manager library: $VUMA_TWAIN_DSM when set and not empty,
    // else the stand-in built with the program. Only absolute paths load.
    static std::string SourceManagerPath();

    bool IsAvailable();
    std::int8_t GetState() const { return nState; }
    void SetState(std::int8_t state);
    Window ParentWindow(Window window) const;
    void SetShowUI(int show) { bShowUI = show; }
    TW_UINT16 LastReturnCode() const { return rc; }

    bool SelectSource(Window window);
    bool OpenSource(Window window);

    bool LoadSourceManager();
    bool OpenSourceManager(Window window);
    bool OpenDefaultSource();
    bool EnableSource(Window window);

    bool DisableSource();
    bool CloseSource();
    bool CloseSourceManager(Window window);
    bool UnloadSourceManager();
    bool EndXfer();
    bool CancelXfers();
    bool DropToState(std::int8_t target, Window window);

    // Offers one event to the enabled source; true when it was the source's
    // and must not be delivered.
    bool FilterMessage(QEvent* message);
    void PumpMessages();

    bool SetCapOneValue(TW_UINT16 capability, TW_UINT16 item_type, TW_UINT32 value);
    bool DsCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    bool DsmCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    // Set by the owner before a transfer; read and cleared by the owner.
    std::uint8_t nXferMode = XFER_NATIVE;
    int bDone = 0;

protected:
    virtual bool NegotiateCapabilities();
    virtual void TransferImages();
    virtual bool FileXfer();
    virtual bool MemoryXfer();
    virtual bool NativeXfer();
    virtual void CloseSourceRequest();
    virtual void DibReceived(TW_HANDLE dib);
    virtual bool ImageInfo(TW_IMAGEINFO info);
    virtual bool MemoryBlockReceived(int first_row, TW_IMAGEMEMXFER* block);
    virtual bool RowReceived(int row, const std::uint8_t* bytes, TW_IMAGEMEMXFER* block);
    virtual void TransferDone(bool complete);
    virtual bool AllocateTransferBuffer(TW_UINT32 min_size, TW_UINT32 max_size, TW_UINT32 preferred,
                                        TW_MEMORY* memory);
    virtual void FreeTransferBuffer(TW_MEMORY* memory);
    virtual bool SetupFileTransfer(int* format, TW_SETUPFILEXFER* setup);
    virtual void FileTransferDone(TW_SETUPFILEXFER* setup);
    virtual void StateChanged(int new_state);
    virtual void Reserved() {}

    std::int8_t nState = 0;
    std::int8_t nSavedState = 0;
    TW_IDENTITY AppId;
    TW_UINT16 rc = TWRC_SUCCESS;
    TW_USERINTERFACE twUI{};
    int bShowUI = 1;
    TW_PENDINGXFERS pendingXfers{};

    // One per process, like the manager itself.
    static void* hDSMLib;
    static DSMENTRYPROC pSM_Entry;
    static int nAvailable;  // 0 not tested, 1 available, -1 not
    static TW_IDENTITY SourceId;

private:
    bool Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    bool bXferBegan = false;  // a transfer call of the current pass reached TRANSFERRING, cancelled or not
    // The window the source was enabled with, as far as it still exists:
    // the record's hParent may outlive it.
    QPointer<QObject> uiParent;
};
