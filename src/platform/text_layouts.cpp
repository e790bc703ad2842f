/*
 * Caches the measuring and drawing of short texts in one font, keyed by their UTF-8 bytes, so that
 * a repeated text costs a lookup. A text is found through an open-addressed hash index into
 * layouts_, measured when first met, and given glyphs, a coloured picture or an alpha mask when
 * one is asked for. Pictures and masks draw on one byte budget, share_, and paint_ tells which may
 * go when it runs out. SetFont has to come before the first lookup, and a change of font empties
 * everything.
 */
#include "platform/text_layouts.h"

#include <QPainter>
#include <QString>

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// A power of two, as Slot wraps with size - 1 and GrowIndex only doubles.
constexpr std::size_t kFirstIndexSlots = 1024;

std::uint64_t HashOf(const std::string& text) { return std::hash<std::string_view>{}(text); }

}  // namespace

void TextLayouts::SetFont(const QFont& font) {
    if (metrics_ && font == font_) return;
    font_ = font;
    metrics_ = std::make_unique<QFontMetrics>(font);
    height_ = metrics_->height();
    Clear();
}

std::int32_t TextLayouts::Width(const std::string& text) { return Entry(text).width; }

// Starts a new paint: Reserve may sweep once more, and used_ stays false until a text is looked
// up.
void TextLayouts::NextPaint() {
    ++paint_;
    swept_ = false;
    used_ = false;
}

// Books bytes against share_, which picture_bytes_ counts for masks as well as pictures. False
// books nothing.
bool TextLayouts::Reserve(qsizetype bytes) {
    if (picture_bytes_ + bytes > share_ && !swept_) {
        // Once a paint: the pictures and masks of texts drawn neither in it
        // so far nor in the paint before make room (the view has moved on).
        swept_ = true;
        bool masks_went = false;
        for (Layout& l : layouts_)
            if (l.last_paint + 1 < paint_) {
                picture_bytes_ -= qsizetype(l.picture.sizeInBytes());
                l.picture = QImage();
                if (l.mask != nullptr) {
                    picture_bytes_ -= qsizetype(MaskWidth(l) * MaskHeight());
                    l.mask = nullptr;
                    masks_went = true;
                }
            }
        // Masks lie side by side in shared blocks, so their memory comes back only by moving the
        // remaining ones. Mask pointers handed out earlier are invalid after this.
        if (masks_went) PackMasks();
    }
    if (picture_bytes_ + bytes > share_) return false;
    picture_bytes_ += bytes;
    return true;
}

const QImage* TextLayouts::Picture(Layout& layout, const QColor& ink, const QColor& paper) {
    // Marked before Reserve runs, so that its sweep cannot take this layout's own images.
    layout.last_paint = paint_;
    if (!layout.picture.isNull() && layout.ink == ink && layout.paper == paper) return &layout.picture;
    const qsizetype bytes = qsizetype(MaskWidth(layout) * MaskHeight() * 4);
    // A picture in other colours is already booked and is redrawn at the same size; null means the
    // budget is spent.
    if (layout.picture.isNull() && !Reserve(bytes)) return nullptr;
    layout.picture = QImage(int(MaskWidth(layout)), int(MaskHeight()), QImage::Format_ARGB32_Premultiplied);
    picture_bytes_ += qsizetype(layout.picture.sizeInBytes()) - bytes;
    layout.picture.fill(Qt::transparent);
    layout.ink = ink;
    layout.paper = paper;
    QPainter painter(&layout.picture);
    painter.fillRect(QRect(kMargin, kMargin, layout.width, Height()), paper);
    painter.setFont(font_);
    painter.setPen(ink);
    painter.drawStaticText(QPoint(kMargin, kMargin), layout.glyphs);
    return &layout.picture;
}

const std::uint8_t* TextLayouts::Mask(Layout& layout) {
    layout.last_paint = paint_;
    if (layout.mask != nullptr) return layout.mask;
    const std::int64_t w = MaskWidth(layout), h = MaskHeight();
    // Checked before Reserve, so that a mask larger than the whole budget does not cause a useless
    // sweep; the side limits keep w * h within 64 bits.
    if (w <= 0 || h <= 0 || w > INT32_MAX / 2 || h > INT32_MAX / 2 || w * h > share_) return nullptr;
    if (!Reserve(qsizetype(w * h))) return nullptr;
    QImage image(int(w), int(h), QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(font_);
        painter.setPen(Qt::black);
        painter.drawStaticText(QPoint(kMargin, kMargin), layout.glyphs);
    }
    std::uint8_t* to = StoreMask(std::size_t(w * h));
    // Copied by row because QImage pads scan lines to 4 bytes (13 pixels take 16), while the mask
    // is stored without gaps.
    for (std::int64_t row = 0; row < h; ++row)
        std::memcpy(to + row * w, image.constScanLine(int(row)), std::size_t(w));
    layout.mask = to;
    return to;
}

std::uint8_t* TextLayouts::StoreMask(std::size_t bytes) {
    if (bytes > block_left_) {
        if (bytes >= kBlockBytes / 4) {
            // A long text has a block of its own; the last one stays open.
            blocks_.insert(blocks_.begin(), std::make_unique<std::uint8_t[]>(bytes));
            return blocks_.front().get();
        }
        blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlockBytes));
        block_free_ = blocks_.back().get();
        block_left_ = kBlockBytes;
    }
    std::uint8_t* at = block_free_;
    block_free_ += bytes;
    block_left_ -= bytes;
    return at;
}

void TextLayouts::PackMasks() {
    // The old blocks live until the function returns, as the masks are copied out of them.
    std::vector<std::unique_ptr<std::uint8_t[]>> old = std::move(blocks_);
    blocks_.clear();
    block_free_ = nullptr;
    block_left_ = 0;
    for (Layout& l : layouts_) {
        if (l.mask == nullptr) continue;
        const std::size_t bytes = std::size_t(MaskWidth(l) * MaskHeight());
        std::uint8_t* to = StoreMask(bytes);
        std::memcpy(to, l.mask, bytes);
        l.mask = to;
    }
}

void TextLayouts::Clear() {
    layouts_.clear();
    index_.assign(kFirstIndexSlots, IndexSlot{});
    blocks_.clear();
    block_free_ = nullptr;
    block_left_ = 0;
    last_ = nullptr;
    picture_bytes_ = 0;
}

// Gives the slot that holds text, or the empty one where it belongs. The probe ends only because
// Entry keeps at least half the slots empty.
std::size_t TextLayouts::Slot(const std::string& text, std::uint64_t hash) const {
    const std::size_t mask = index_.size() - 1;
    const auto tag = std::uint32_t(hash >> 32);
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const IndexSlot s = index_[i];
        // Entries are stored as position + 1, so 0 marks an empty slot.
        if (s.entry == 0) return i;
        if (s.tag == tag && layouts_[s.entry - 1].text == text) return i;
    }
}

void TextLayouts::GrowIndex() {
    index_.assign(index_.size() * 2, IndexSlot{});
    for (std::size_t n = 0; n < layouts_.size(); ++n) {
        const Layout& l = layouts_[n];
        index_[Slot(l.text, l.hash)] = {std::uint32_t(l.hash >> 32), std::uint32_t(n + 1)};
    }
}

TextLayouts::Layout& TextLayouts::Entry(const std::string& text) {
    used_ = true;
    if (last_ != nullptr && last_->text == text) return *last_;
    if (index_.empty()) index_.assign(kFirstIndexSlots, IndexSlot{});
    const std::uint64_t hash = HashOf(text);
    std::size_t slot = Slot(text, hash);
    if (index_[slot].entry == 0) {
        // Texts change with the regions; what is no longer drawn goes at times.
        if (layouts_.size() >= kMaxLayouts) Clear();
        // With 1024 slots the 513th text doubles the index (1026 > 1024). Either step can move the
        // free slot, so it is looked up again.
        if (2 * (layouts_.size() + 1) > index_.size()) GrowIndex();
        slot = Slot(text, hash);
        Layout& l = layouts_.emplace_back();
        l.text = text;
        l.hash = hash;
        l.width = metrics_->horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
        l.last_paint = paint_;
        index_[slot] = {std::uint32_t(hash >> 32), std::uint32_t(layouts_.size())};
    }
    last_ = &layouts_[index_[slot].entry - 1];
    return *last_;
}

TextLayouts::Layout& TextLayouts::Of(const std::string& text) {
    Layout& layout = Entry(text);
    if (!layout.laid_out) {
        layout.glyphs = QStaticText(QString::fromUtf8(text.data(), qsizetype(text.size())));
        // Keeps a text that looks like markup from being read as rich text.
        layout.glyphs.setTextFormat(Qt::PlainText);
        layout.glyphs.prepare(QTransform(), font_);
        layout.laid_out = true;
    }
    return layout;
}

}  // namespace platform
