// Writes small Windows metafiles with libUEMF's own record writers, for the
// picture tests: the frame and the closing record, with the body in between.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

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
