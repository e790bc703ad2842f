#include "viewer/dataset/metainfo_merge.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "foundation/meta_key_text.h"

namespace dataset {

namespace {

// The views in a meaning point into the records' keys: no record moves while they live.
using Key = ip::MetaKeyMeaning;

// Where one key stands among the image's records and the dataset's.
struct Places {
    std::vector<std::size_t> image;
    std::vector<std::size_t> dataset;
};

}  // namespace

std::vector<ip::MetaPiece> MergeMetaInfos(std::vector<ip::MetaPiece> from_image,
                                          std::vector<ip::MetaPiece> from_dataset) {
    std::vector<std::pair<std::size_t, std::size_t>> replaced;  // image index, dataset index
    std::vector<std::size_t> appended;
    {
        std::map<Key, Places> places;
        for (std::size_t i = 0; i < from_image.size(); ++i) places[ip::MeaningOf(from_image[i])].image.push_back(i);
        for (std::size_t j = 0; j < from_dataset.size(); ++j) {
            const auto found = places.find(ip::MeaningOf(from_dataset[j]));
            if (found == places.end())
                appended.push_back(j);
            else
                found->second.dataset.push_back(j);
        }
        for (const auto& [key, p] : places) {
            const std::size_t n = std::min(p.image.size(), p.dataset.size());
            const std::size_t skipped = p.dataset.size() - n;  // earlier ones, shadowed by the later
            for (std::size_t t = 0; t < n; ++t) replaced.emplace_back(p.image[t], p.dataset[skipped + t]);
        }
    }
    for (const auto& [i, j] : replaced) from_image[i] = std::move(from_dataset[j]);
    from_image.reserve(from_image.size() + appended.size());
    for (const std::size_t j : appended) from_image.push_back(std::move(from_dataset[j]));
    return from_image;
}

}  // namespace dataset
