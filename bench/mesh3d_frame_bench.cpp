// Frames of 3D objects at the most instances one keeps (4,096) against the same frames at
// 256, measured in the same run on a real device (under Wine with a display):
// - a swarm of butterflies: a body and two translucent wings drawn twice each, five
//   indexed draws per butterfly;
// - clocks of the showcase's size (its side 36 % of the picture's height): a translucent
//   dial and two translucent hands, six draws per clock, each dial blending a large square.
// Each frame is the update of every instance's frame tree, then the draw of the instances
// that fit the frame's budget, waited for on the device with an event query so that the
// draws are done, not only queued. The meshes and the clock's pictures are the module's,
// as a document that does not carry its own gets them.
//
// Then the cost of faces alone: a frame of kMaxMeshFacesPerFrame faces, and of four times
// as many, drawn from a dense mesh whose triangles cover almost no pixels.
//
// The scenes run in interleaved rounds, so a slow spell of the machine hits all of them.
// Prints milliseconds per frame, the update and the draw apart, the instances drawn, the
// heap allocations of a frame's draw, and the ratios.
#include "core/document/DocResManager.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_2D_Light.h"
#include "objects/mesh3d/Butterfly.h"
#include "objects/mesh3d/Clock.h"
#include "objects/mesh3d/MeshDrawBudget.h"
#include "tests/support/RecordingRender.h"
#include "tests/support/TestDevice.h"

#include "bench/BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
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

struct Scene {
  const char* what;
  std::unique_ptr<DS_ABObj> object;
  DS_3DObjArray* array = nullptr;
  size_t drawsPerInstance = 0;
  double time = 0.0;
  std::vector<double> updateTimes, drawTimes;
  size_t drawAllocations = 0;
};

Scene MakeScene(const char* what, DS_3D_Obj_Ctrl& d, unsigned count, size_t drawsPerInstance) {
  d.m_InstanceCount.Store(count);
  Scene s;
  s.what = what;
  s.object.reset(d.CreateRuntimeObject());
  s.array = static_cast<DS_3DObjArray*>(s.object.get());
  s.drawsPerInstance = drawsPerInstance;
  return s;
}

Scene Butterflies(unsigned count) {
  DS_ButterflyConstructor d;
  d.m_TextureLink.StoreKey(L"wing.png", 1);
  return MakeScene("butterflies", d, count, 5);
}

// The showcase's clock: centred at (0.6, 0.48) of the picture, its side 36 % of the
// picture's height.
Scene Clocks(unsigned count) {
  DS_ClockConstructor d;
  d.m_ClockRect.extra1.Store(int(kWidth * 6 / 10));
  d.m_ClockRect.extra2.Store(int(kHeight * 48 / 100));
  d.m_Scale.Store(kHeight * 36 / 100);
  return MakeScene("clocks", d, count, 6);
}

// The instances a frame draws: the roots that part 0's view holds.
size_t InstancesDrawn(Scene& s) {
  tw_test::RecordingRender recording(kWidth, kHeight);
  s.array->Render(recording);
  for (const tw_test::RecordedCall& c : recording.calls) {
    if (c.op != "DrawMeshPart" || c.part.frames != &s.array->Parts()[0].frames) continue;
    const size_t listed = c.part.frames->size() - std::min<size_t>(c.part.firstFrame, c.part.frames->size());
    return std::min<size_t>(listed, c.part.frameCount);
  }
  return 0;
}

// A square of cells x cells quads in the x-z plane, one unit across, as a text .x mesh:
// 2 x cells^2 faces whose triangles cover almost nothing when drawn at one unit per pixel.
std::string DenseMeshX(int cells) {
  std::string x = "xof 0303txt 0032\nMesh Dense {\n" + std::to_string((cells + 1) * (cells + 1)) + ";\n";
  char line[96];
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j) {
      const bool last = i == cells && j == cells;
      std::snprintf(line, sizeof line, "%.6f;0.0;%.6f;%s\n", double(j) / cells, double(i) / cells, last ? ";" : ",");
      x += line;
    }
  x += std::to_string(2 * cells * cells) + ";\n";
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const int a = i * (cells + 1) + j, b = a + cells + 1;
      const bool last = i == cells - 1 && j == cells - 1;
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;%s\n", a, a + 1, b, a + 1, b + 1, b, last ? ";" : ",");
      x += line;
    }
  return x + "}\n";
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
  Scene scenes[] = {Butterflies(4096), Butterflies(256), Clocks(4096), Clocks(256)};
  for (const Scene& s : scenes) {
    const std::vector<DS_3DPart>& parts = s.array->Parts();
    if (parts.size() != 2 || !parts[0].vertexBuffer || !parts[1].vertexBuffer || parts[0].indexedPrimitiveCount == 0) {
      std::printf("the module's %s meshes did not load: nothing measured\n", s.what);
      return 1;
    }
  }

  auto frame = [&](Scene& s, bool record) {
    s.time += 1.0 / 60.0;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    finish();
    const double a = Now();
    s.array->UpdateFrame(s.time);
    const double b = Now();
    device->BeginScene();
    const size_t allocations = tw_test::AllocationsDuring([&] { s.array->Render(*layer); });
    device->EndScene();
    finish();
    const double c = Now();
    if (record) {
      s.updateTimes.push_back((b - a) * 1000.0);
      s.drawTimes.push_back((c - b) * 1000.0);
      s.drawAllocations += allocations;
    }
  };

  // Warm up: the first frames upload the meshes and pictures.
  for (int i = 0; i < 5; ++i)
    for (Scene& s : scenes) frame(s, false);
  const int kRounds = 30;
  for (int i = 0; i < kRounds; ++i)
    for (Scene& s : scenes) frame(s, true);

  std::printf("frames of 3D objects, %u x %u, median of %d frames each:\n", kWidth, kHeight, kRounds);
  double totals[4];
  for (int i = 0; i < 4; ++i) {
    Scene& s = scenes[i];
    const double update = Median(s.updateTimes), draw = Median(s.drawTimes);
    totals[i] = update + draw;
    const size_t kept = s.array->Instances().size(), drawn = InstancesDrawn(s);
    std::printf("  %4zu %-11s (%4zu drawn, %5zu draws): update %8.3f ms, draw %8.3f ms, frame %8.3f ms, "
                "%.2f allocations per draw\n",
                kept, s.what, drawn, drawn * s.drawsPerInstance, update, draw, totals[i],
                double(s.drawAllocations) / kRounds);
  }
  for (int i = 0; i < 4; i += 2)
    std::printf("  %s, ratio 4096 / 256: frame %.2fx, update %.2fx, draw %.2fx (16x the instances kept)\n",
                scenes[i].what, totals[i] / totals[i + 1],
                Median(scenes[i].updateTimes) / Median(scenes[i + 1].updateTimes),
                Median(scenes[i].drawTimes) / Median(scenes[i + 1].drawTimes));
  for (Scene& s : scenes) s.object.reset();

  // Faces alone: the dense mesh drawn at frames over the middle of the picture.
  const std::string dense = DenseMeshX(128);
  DS_MeshRecord mesh;
  LoadMeshFromMemory(dense.data(), dense.size(), 32, &mesh);
  if (mesh.IsEmpty()) {
    std::printf("the dense mesh did not load: faces not measured\n");
  } else {
    DS_3DPartView part;
    part.mesh.vertexBuffer = mesh.vertexBuffer;
    part.mesh.vertexCount = mesh.vertexCount;
    part.mesh.primitiveType = D3DPT_TRIANGLELIST;
    part.mesh.indexBuffer = mesh.indexBuffer;
    part.mesh.indexedPrimitiveCount = mesh.faceCount;
    const UINT atBound = UINT((kMaxMeshFacesPerFrame + mesh.faceCount - 1) / mesh.faceCount);
    std::vector<DS_Frame> frames(4 * atBound);
    for (size_t i = 0; i < frames.size(); ++i)
      D3DXMatrixTranslation(&frames[i].world, float(kWidth / 2) + float(i % 64), float(kHeight / 2), 0.0f);
    std::list<DS_Frame*> bound, beyond;
    for (size_t i = 0; i < frames.size(); ++i) (i < atBound ? bound : beyond).push_back(&frames[i]);
    for (DS_Frame* f : bound) beyond.push_back(f);
    std::vector<double> times[2];
    for (int i = 0; i < 5 + kRounds; ++i)
      for (int k = 0; k < 2; ++k) {
        part.frames = k == 0 ? &bound : &beyond;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
        finish();
        const double a = Now();
        device->BeginScene();
        layer->DrawMeshPart(part);
        device->EndScene();
        finish();
        if (i >= 5) times[k].push_back((Now() - a) * 1000.0);
      }
    const double faces[2] = {double(atBound) * mesh.faceCount, 4.0 * atBound * mesh.faceCount};
    for (int k = 0; k < 2; ++k)
      std::printf("  %8.0f faces (%3zu draws of %u faces, almost no fill): draw %8.3f ms, %.1f ns per face\n",
                  faces[k], (k == 0 ? bound : beyond).size(), mesh.faceCount, Median(times[k]),
                  Median(times[k]) * 1e6 / faces[k]);
    std::printf("  (kMaxMeshFacesPerFrame = %llu)\n", (unsigned long long)kMaxMeshFacesPerFrame);
  }
  mesh.Reset();

  query->Release();
  layer->OnDeviceLost();
  layer.reset();
  delete g_DocResManager;
  g_DocResManager = nullptr;
  delete g_StageView;
  g_StageView = nullptr;
  g_Device = nullptr;
  return 0;
}
