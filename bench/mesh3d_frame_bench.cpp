// One frame of a swarm of 4,096 butterflies, the most instances a 3D object keeps, against
// the same frame with 256 butterflies, measured in the same run on a real device (under
// Wine with a display): the update of every instance's frame tree (the flight, the body's
// matrices and both wings'), then the draw of every part at every frame that uses it (a
// body, and two translucent wings drawn twice each: five indexed draws per butterfly),
// waited for on the device with an event query so that the draws are done, not only
// queued. The meshes are the module's, as a document that does not carry its own gets
// them.
//
// The two swarms run in interleaved rounds, so a slow spell of the machine hits both.
// Prints milliseconds per frame, the update and the draw apart, and the ratios.
#include "core/document/DocResManager.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_2D_Light.h"
#include "objects/mesh3d/Butterfly.h"
#include "tests/support/TestDevice.h"

#include "bench/BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using bench::Median;
using bench::Now;

constexpr UINT kWidth = 1280, kHeight = 720;

IDirect3DTexture9* Solid(IDirect3DDevice9* device, UINT w, UINT h, D3DCOLOR colour) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)) || !t) return nullptr;
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(t->LockRect(0, &lr, nullptr, 0))) {
    for (UINT y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch);
      for (UINT x = 0; x < w; ++x) row[x] = colour;
    }
    t->UnlockRect(0);
  }
  return t;
}

// Files a picture under (path, 1) as a document's stored image is; takes the reference.
void StorePicture(const wchar_t* path, IDirect3DTexture9* texture, UINT w, UINT h) {
  DS_TextureRecord record;
  record.Assign(texture, w, h);
  g_DocResManager->Tables().textureSets[DS_LinkKey(path, 1)].AddTexture(record);
  texture->Release();
}

struct Swarm {
  std::unique_ptr<DS_ABObj> object;
  DS_3DObjArray* array = nullptr;
  double time = 0.0;
  std::vector<double> updateTimes, drawTimes;
};

Swarm MakeSwarm(unsigned count) {
  DS_ButterflyConstructor d;
  d.m_TextureLink.StoreKey(L"wing.png", 1);
  d.m_InstanceCount.Store(count);
  Swarm s;
  s.object.reset(d.CreateRuntimeObject());
  s.array = static_cast<DS_3DObjArray*>(s.object.get());
  return s;
}

}  // namespace

int main() {
  tw_test::TestDevice dev;
  if (!dev.Create(kWidth, kHeight)) {
    std::printf("no device (%s): nothing measured\n", dev.error.c_str());
    return 1;
  }
  IDirect3DDevice9* device = dev.device;
  g_Device = device;
  g_StageView = new DS_StageView();
  g_DocResManager = new DS_DocResManager();
  StorePicture(L"picture.png", Solid(device, kWidth, kHeight, 0xFF808080), kWidth, kHeight);
  StorePicture(L"wing.png", Solid(device, 16, 16, 0xC0FF4000), 16, 16);
  auto layer = std::make_unique<DS_2D_Light>();
  layer->PictureLink().StoreKey(L"picture.png", 1);
  layer->CreateDeviceObjects();
  layer->Resize(kWidth, kHeight);  // the picture's size is where the butterflies fly
  layer->SetViewMode(0);
  layer->OnDeviceReset();

  IDirect3DQuery9* query = nullptr;
  if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || !query) {
    std::printf("no event query: nothing measured\n");
    return 1;
  }
  auto finish = [&]() {
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
  };

  std::srand(1);
  Swarm swarms[] = {MakeSwarm(4096), MakeSwarm(256)};
  const std::vector<DS_3DPart>& parts = swarms[0].array->Parts();
  if (parts.size() != 2 || !parts[0].vertexBuffer || !parts[1].vertexBuffer || parts[0].indexedPrimitiveCount == 0) {
    std::printf("the module's butterfly meshes did not load: nothing measured\n");
    return 1;
  }

  auto frame = [&](Swarm& s, bool record) {
    s.time += 1.0 / 60.0;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    finish();
    const double a = Now();
    s.array->UpdateFrame(s.time);
    const double b = Now();
    device->BeginScene();
    s.array->Render(*layer);
    device->EndScene();
    finish();
    const double c = Now();
    if (record) {
      s.updateTimes.push_back((b - a) * 1000.0);
      s.drawTimes.push_back((c - b) * 1000.0);
    }
  };

  // Warm up: the first frames upload the meshes and pictures.
  for (int i = 0; i < 5; ++i)
    for (Swarm& s : swarms) frame(s, false);
  const int kRounds = 30;
  for (int i = 0; i < kRounds; ++i)
    for (Swarm& s : swarms) frame(s, true);

  std::printf("frame of a butterfly swarm, %u x %u, median of %d frames each:\n", kWidth, kHeight, kRounds);
  double totals[2];
  for (int i = 0; i < 2; ++i) {
    Swarm& s = swarms[i];
    const double update = Median(s.updateTimes), draw = Median(s.drawTimes);
    totals[i] = update + draw;
    std::printf("  %4zu butterflies (%5zu draws): update %8.3f ms, draw %8.3f ms, frame %8.3f ms (%.2f us per butterfly)\n",
                s.array->Instances().size(), s.array->Instances().size() * 5, update, draw, totals[i],
                totals[i] * 1000.0 / double(s.array->Instances().size()));
  }
  std::printf("  ratio 4096 / 256: frame %.2fx, update %.2fx, draw %.2fx (16x the butterflies)\n", totals[0] / totals[1],
              Median(swarms[0].updateTimes) / Median(swarms[1].updateTimes),
              Median(swarms[0].drawTimes) / Median(swarms[1].drawTimes));

  query->Release();
  for (Swarm& s : swarms) s.object.reset();
  layer->OnDeviceLost();
  layer.reset();
  delete g_DocResManager;
  g_DocResManager = nullptr;
  delete g_StageView;
  g_StageView = nullptr;
  g_Device = nullptr;
  return 0;
}
