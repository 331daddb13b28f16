// Writes small Windows metafiles with libUEMF's own record writers, for the
// picture tests: the frame and the closing record, with the body in between.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <uemf.h>
#include <uwmf.h>

inline void EmfAdd(EMFTRACK* et, char* rec) { emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et, U_REC_FREE); }
inline void WmfAdd(WMFTRACK* wt, char* rec) { wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt, U_REC_FREE); }

// An EMF of 192 x 96 screen pixels whose device units are those pixels.
inline void WriteEmf(const std::string& path, const std::function<void(EMFTRACK*, EMFHANDLES*)>& body) {
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    emf_start(path.c_str(), 100000, 100000, &et);
    emf_htable_create(64, 64, &eht);
    U_RECTL bounds{0, 0, 191, 95}, frame{0, 0, 5080, 2540};
    EmfAdd(et, reinterpret_cast<char*>(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(960, 480),
                                                       sizel_set(254, 127), 0)));
    body(et, eht);
    EmfAdd(et, reinterpret_cast<char*>(U_EMREOF_set(0, nullptr, et)));
    emf_finish(et, eht);
    emf_free(&et);
    emf_htable_free(&eht);
}

// A placeable WMF of 2 x 1 inches at 1200 units an inch: 192 x 96 on screen.
inline void WriteWmf(const std::string& path, const std::function<void(WMFTRACK*, WMFHANDLES*)>& body) {
    WMFTRACK* wt = nullptr;
    WMFHANDLES* wht = nullptr;
    wmf_start(path.c_str(), 100000, 100000, &wt);
    wmf_htable_create(64, 64, &wht);
    U_PAIRF* size = U_PAIRF_set(2.0f, 1.0f);
    wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, 1200)), wt, 1);
    std::free(size);
    WmfAdd(wt, U_WMRSETWINDOWEXT_set(point16_set(2400, 1200)));
    WmfAdd(wt, U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    WmfAdd(wt, U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    body(wt, wht);
    WmfAdd(wt, U_WMREOF_set());
    wmf_finish(wt);
    wmf_free(&wt);
    wmf_htable_free(&wht);
}

// A line of text in bold on a transparent background: the font (height in
// logical units, below zero the character height) made and selected, the
// colour set, the text drawn at its reference point.
inline void EmfText(EMFTRACK* et, EMFHANDLES* eht, int32_t height, U_POINTL at, U_COLORREF colour,
                    const std::u16string& text, const std::u16string& faceName = u"DejaVu Sans") {
    uint16_t face[U_LF_FACESIZE] = {};
    std::copy_n(faceName.begin(), std::min<size_t>(faceName.size(), U_LF_FACESIZE - 1), face);
    U_LOGFONT lf = logfont_set(height, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                               U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
    uint32_t font = 0;
    EmfAdd(et, extcreatefontindirectw_set(&font, eht, reinterpret_cast<const char*>(&lf), nullptr));
    EmfAdd(et, selectobject_set(font, eht));
    EmfAdd(et, U_EMRSETTEXTCOLOR_set(colour));
    EmfAdd(et, U_EMRSETBKMODE_set(U_TRANSPARENT));
    std::vector<uint16_t> chars(text.begin(), text.end());
    chars.push_back(0);
    const auto n = static_cast<uint32_t>(text.size());
    U_RECTL none{0, 0, -1, -1};
    uint32_t* dx = dx_set(height, U_FW_BOLD, n);
    char* block = emrtext_set(at, n, 2, chars.data(), U_ETO_NONE, none, dx);
    EmfAdd(et, U_EMREXTTEXTOUTW_set(rectl_set(at, at), U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(block)));
    std::free(block);
    std::free(dx);
}
