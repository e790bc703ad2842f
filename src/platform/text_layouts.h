// Texts laid out once for one font and kept from paint to paint, with their
// widths and their glyphs' coverage: drawing a text is then a matter of
// blending its mask. Thousands of texts are found and drawn each paint, so
// what a paint reads lies close together: the texts in the order they came,
// found through a small open-addressed index, and their masks one after
// another in large blocks, in the order they were made (the order the texts
// are drawn in). A change of font starts it afresh.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStaticText>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class TextLayouts {
public:
    struct Layout {
        std::string text;
        std::uint64_t hash = 0;
        std::int32_t width = 0;
        bool laid_out = false;
        QStaticText glyphs;  // laid out when drawn, not when only measured
        // The text drawn on its box in ink on paper, kMargin pixels around.
        QImage picture;
        QColor ink, paper;
        std::uint64_t last_paint = 0;  // the paint that last drew it as its picture or mask
        // The glyphs' coverage, one byte a pixel, kMargin pixels around the
        // box, MaskWidth bytes a row and MaskHeight rows; null when not kept.
        const std::uint8_t* mask = nullptr;
    };
    static constexpr int kMargin = 3;
    static constexpr qsizetype kDefaultShare = qsizetype(48) << 20;

    // share: the memory the pictures and masks may take.
    explicit TextLayouts(qsizetype share = kDefaultShare) : share_(share) {}
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;

    void SetFont(const QFont& font);
    // SetFont first. Of lays the text out for drawing; Width only measures.
    // A layout stays where it is until Clear or a change of font.
    Layout& Of(const std::string& text);
    std::int32_t Width(const std::string& text);
    std::int32_t Height() const { return height_; }
    std::int64_t MaskWidth(const Layout& layout) const { return std::int64_t(layout.width) + 2 * kMargin; }
    std::int64_t MaskHeight() const { return std::int64_t(height_) + 2 * kMargin; }
    // The layout's picture in these colours, made when missing; null once
    // the pictures and masks have taken their share of memory.
    const QImage* Picture(Layout& layout, const QColor& ink, const QColor& paper);
    // The layout's coverage mask, made when missing; null once the pictures
    // and masks have taken their share. Valid until the next Mask or Picture.
    const std::uint8_t* Mask(Layout& layout);
    // A canvas begins with the layouts (one per paint).
    void NextPaint();
    // Every layout, picture and mask goes (the texts they were for are gone).
    void Clear();
    // The memory the pictures and masks take.
    qsizetype PictureBytes() const { return picture_bytes_; }
    // Whether a text was measured or drawn since NextPaint.
    bool Used() const { return used_; }

private:
    // Room for bytes more within the share: false when there is none, even
    // after the pictures and masks of texts not drawn lately went.
    bool Reserve(qsizetype bytes);
    Layout& Entry(const std::string& text);
    // Where the index holds hash's text, or the free slot where it would go.
    std::size_t Slot(const std::string& text, std::uint64_t hash) const;
    void GrowIndex();
    // Room for a mask in the blocks.
    std::uint8_t* StoreMask(std::size_t bytes);
    // The kept masks moved into fresh blocks, the freed room given back.
    void PackMasks();

    static constexpr std::size_t kMaxLayouts = 65536;
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    qsizetype share_;
    qsizetype picture_bytes_ = 0;
    std::uint64_t paint_ = 2;
    bool swept_ = false;
    bool used_ = false;
    QFont font_;
    std::unique_ptr<QFontMetrics> metrics_;
    std::int32_t height_ = 0;
    std::deque<Layout> layouts_;
    // Open addressing, at most half full: a slot holds its layout's number
    // plus one (0: free) and the high half of its hash.
    struct IndexSlot {
        std::uint32_t tag = 0;
        std::uint32_t entry = 0;
    };
    std::vector<IndexSlot> index_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint8_t* block_free_ = nullptr;  // the free end of the last block
    std::size_t block_left_ = 0;
    // The text looked up last: a text is measured, then drawn.
    Layout* last_ = nullptr;
};

}  // namespace platform
