#pragma once
// Reads one layer record from bytes through the layer registry, as a slide reads its layer,
// and tells what came of it: the layer (null for an unknown class), whether the archive
// failed, and the bytes left behind.
#include "core/archive/DS_IOF.h"
#include "core/archive/ReaderRegistry.h"
#include "layers/DS_2D_Light.h"

#include <memory>

namespace tw_test {

struct LayerReadResult {
  std::unique_ptr<DS_2D_Light> layer;
  bool failed = true;
  size_t remaining = 0;
};

inline LayerReadResult ReadLayerRecord(const unsigned char* data, size_t size) {
  ResourceBuffer source(data, size);
  DS_IOF_R<ResourceBuffer> archive(&source);
  LayerReadResult result;
  result.layer.reset(ReadLightObject(archive));
  result.failed = archive.Failed();
  result.remaining = archive.RemainingBytes();
  return result;
}

}  // namespace tw_test
