"""Writes sprite_record_fixtures.h: one complete record of every sprite-system class, with
values other than the defaults, made with the document builder (every stored version the
readers know). The mutation test damages them."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "docbuilder"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))

from docbuilder import Writer, interval  # noqa: E402
import effects  # noqa: E402
import explosion_text  # noqa: E402
import falling_meshes  # noqa: E402
import layers  # noqa: E402
import layer_flame  # noqa: E402
import layer_underwater  # noqa: E402
import lightning  # noqa: E402
import mesh3d  # noqa: E402
import particles  # noqa: E402
import smoke_rays  # noqa: E402
import plants_anims  # noqa: E402
import sprites  # noqa: E402
from fixture_header import write_header  # noqa: E402


def part(**kw):
    base = dict(view=dict(rect=(10, 300, 20, 200, 0, 0), edges=(0.1, 0.9, 0.05, 0.8), flag=1, speed=70,
                          abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)]))),
                count=12, size=40, transparency=20, blend=1, colour=0x336699, phase_speed=0.5,
                phase_range=(0.2, 0.9), size_range=(0.5, 1.5), image=("pictures\\sprite.png", 77),
                second=("pictures\\overlay.png", 78), frame_count=4, frame_rate=8.0, strip=1, image_kind=0,
                flip_v=1, flip_h=0, refresh=0, animation_speed=150)
    base.update(kw)
    return base


def legacy():
    return part(version=1, legacy_frames=[b"\x89PNG-one", b"\x89PNG-two"], legacy_second=b"\x89PNG-2nd",
                legacy_delays=[0.1, 0.2])


def records():
    controls = [dict(mode=0, fade_out=300, fade_in=200, delay=(100, 400)), dict(mode=1),
                dict(mode=2, delay=(2000, 5000)), dict(mode=0)]
    return {
        "Fish": lambda w: sprites.fish(w, max_speed=(90.0, 30.0), sprite=part()),
        "FishLegacy": lambda w: sprites.fish(w, sprite=legacy()),
        "FishV2": lambda w: sprites.fish(w, sprite=part(version=2, old_speed=60)),
        "Bird": lambda w: sprites.bird(w, sprite=part(version=4)),
        "GhostV1": lambda w: sprites.ghost(w, version=1, sprite=part(version=5)),
        "Ghost": lambda w: sprites.ghost(w, sprite=part(version=6)),
        "FlowV1": lambda w: sprites.flow(w, version=1, direction=90, base_speed=40.0, sprite=part(version=3)),
        "FlowV2": lambda w: sprites.flow(w, version=2, orientation=5, sprite=part()),
        "Flow": lambda w: sprites.flow(w, direction=360, lateral_speed=24, lateral_rate=16, base_speed=100.0,
                                       orientation=2, controls=controls, sprite=part()),
        "Rain": lambda w: sprites.rain(w, controls=controls, sprite=part()),
        "GodRay": lambda w: sprites.god_ray(w, angle=100, sprite=part()),
        "Sparkle": lambda w: sprites.sparkle(w, sprite=part()),
        "Fog": lambda w: sprites.fog(w, sprite=part()),
        "Lighting": lambda w: sprites.lighting(w, sprite=legacy()),
        "Grass": lambda w: sprites.grass(w, sway=5.0, sprite=part()),
        "StatObjV1": lambda w: sprites.stat_obj(w, version=1, bounds=(1, 2, 3, 4, 200, 100), rotation=30,
                                                flips=(1, 1), sprite=part()),
        "StatObj": lambda w: sprites.stat_obj(w, bounds=(1, 2, 3, 4, 200, 100), rotation=30, sprite=part()),
        "Flower": lambda w: sprites.flower(w, stat=dict(rotation=10, sprite=part())),
        "Discharge": lambda w: sprites.discharge(w, stat=dict(sprite=part())),
        "DischargeFX": lambda w: sprites.discharge_fx(
            w, start=(10.0, 20.0, 0.0), end=(200.0, 120.0, 0.0), glow=dict(glow_colour=0xFF9900, strength=80, fx=dict(
                effect=("velmora.dll", 97), sprite=part()))),
    }


# -- particle generators: each family's records, {name: writer} as in records() -------------

def air_brush_records():
    tex = dict(images=[("pictures\\glint.png", 81), ("pictures\\ray.png", 82)], effect=("effects\\particles.fx", 83),
               colour1=(0x336699, 20), colour2=(0x996633, 40), blend=1, mirror_v=1, mirror_h=1,
               generator=dict(stored=[(5.0, 6.0, 0.0)], life=5, rate=7, size=9, speed=11, path_emission=1,
                              abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)]))))
    ten = [0.25, 2.0, 0.5, 0.0, 0.75, 1.0, 1.5, 1.0, 1.0, 0.125]

    def brush(version):
        channels = {1: [], 2: ten[:4], 3: ten}[version]
        return dict(version=version, size=24, tex=tex,
                    particles=[((10.0, 20.0, 0.0), channels), ((300.0, 150.0, 1.0), channels)])

    def custom(version):
        return lambda w: particles.custom_air_brush(w, picture=("pictures\\brush.png", 84), clock=150,
                                                    brush=brush(version))

    return {
        "CustomAirBrushV1": custom(1),
        "CustomAirBrushV2": custom(2),
        "CustomAirBrushV3": custom(3),
        "BlingV1": lambda w: particles.bling(w, version=1, twinkle_clock=50, in_time=20, out_time=80, brush=brush(3)),
        "Bling": lambda w: particles.bling(w, twinkle_clock=50, in_time=20, out_time=80, spin_clock=30, min_size=25,
                                           brush=brush(3)),
        "TwinklingStars": lambda w: particles.twinkling_stars(w, clock=40, brush=brush(3)),
        "Aurora": lambda w: particles.aurora(w, band_height=60, height_clock=100, height_depth=50, height_length=3,
                                             alpha_clock=200, alpha_depth=25, alpha_length=4, sway_clock=10,
                                             sway_amplitude=12, sway_length=5, sway_direction=90, brush=brush(3)),
    }


def star_tex(images):
    return dict(images=images, effect=("pictures\\particles.fx", 81), colour1=(0x3366FF, 10), colour2=(0xFFCC00, 40),
                blend=1, mirror_v=1, mirror_h=1, frame_sequences=0,
                generator=dict(stored=[(5.0, 6.0, 0.0), (7.0, 8.0, 0.0)], life=40, rate=12, size=30, speed=25,
                               path_emission=1,
                               abobj=dict(name="damaged", time_line_args=dict(mode=2, intervals=[
                                   interval(0.0, 0.2), interval(1.0, 5.0, 1.5, 4.0)]))))


def falling_star_records():
    images = [("pictures\\star%d.png" % i, 90 + i) for i in range(4)]
    return {
        "FallingStars": lambda w: particles.falling_stars(
            w, speed=12, star_rate=400, direction=250, star_size=16, glow_scale=30, shown=150, fade_in=40,
            fade_out=60, region=((10.0, 20.0, 0.0), (10.0, 180.0, 0.0), (300.0, 20.0, 0.0), (300.0, 180.0, 0.0)),
            tex=star_tex(images)),
        "FireworkSimple": lambda w: particles.firework_simple(
            w, spark_count=40, spark_size=10, spark_speed=30, glow_scale=50,
            origin=dict(life=25, rate=6, second=2, direction=90, clock=80, centre=(160.0, 90.0, 0.0),
                        tex=star_tex(images[:1]))),
    }


def lightning_records():
    string = dict(start=(20.0, 30.0, 0.0), end=(280.0, 170.0, 0.0),
                  tex=star_tex([("pictures\\bolt.png", 95)]))
    fields = dict(core_width=8, subdivisions=4, displacement=60, seed=321, fork_length=40, fork_angle=30, taper=25,
                  first_forks=3, second_forks=2, third_forks=2, flicker=50, glow_width=28, random_each_time=0)
    return {
        "LightningGN": lambda w: lightning.lightning_gn(w, string=string, **fields),
        "LightningGNV1": lambda w: lightning.lightning_gn(w, version=1, old=(300, 400, 1500, 200, 900, 5, 6),
                                                          string=string, **fields),
    }


def animated_font_records():
    module = "velmora.dll"
    return {
        "AnimatedFont": lambda w: particles.animated_font(
            w, text="HELLO", clock=150, scale=175, settings=(3, 4, 5), setting=6,
            glyphs=[("E", (module, 151)), ("H", (module, 150)), ("L", (module, 152)), ("O", (module, 153))],
            letters=[(module, 150), (module, 151), (module, 152), (module, 152), (module, 153)],
            static=dict(centre=(160.0, 100.0, 0.0), tex=dict(effect=("fx\\font.fx", 9), generator=dict(
                stored=[(10.0, 20.0, 0.0), (58.0, 20.0, 0.0), (106.0, 20.0, 0.0), (154.0, 20.0, 0.0)],
                abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)])))))),
    }


def smoke_ray_records():
    tex = dict(images=[("pictures\\puff.png", 95), ("pictures\\ray.png", 96)], effect=("fx\\smoke.fx", 97),
               colour1=(0x8899AA, 30), colour2=(0x112233, 10), blend=2, mirror_v=1, mirror_h=1,
               generator=dict(stored=[(5.0, 6.0, 0.0)], life=15, rate=9, size=7, speed=3, path_emission=1,
                              abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)]))))
    return {
        "Smoke": lambda w: smoke_rays.smoke(
            w, wind=70, origin=dict(life=60, rate=12, second=40, direction=80, clock=55, centre=(150.0, 190.0, 0.0),
                                    tex=dict(tex, images=tex["images"][:1]))),
        "RadialRays": lambda w: smoke_rays.radial_rays(
            w, length=120, width=16, count=24, image=1, random=1, seed=99, irregularity=40, turn_speed=10,
            turn_mode=2, fade_depth=30, swing=60, static=dict(centre=(250.0, 40.0, 0.0), tex=tex)),
    }


def plants_anims_records():
    """Every stored version of the plant, static, Brownian and path animations (the plant's
    and the static animation's rectangle part in both its versions)."""
    tex = star_tex([("pictures\\frame%d.png" % i, 95 + i) for i in range(2)])
    corners = ((10.0, 20.0, 0.0), (12.0, 180.0, 0.0), (200.0, 22.0, 0.0), (204.0, 178.0, 0.0))

    def rect(version):
        return dict(corners=corners, version=version, extra=(1.5, 2.5), static=dict(centre=(100.0, 90.0, 0.0), tex=tex))

    region = dict(region=((20.0, 30.0, 0.0), (20.0, 170.0, 0.0), (300.0, 30.0, 0.0), (300.0, 170.0, 0.0)), tex=tex)
    points = [(10.0, 10.0, 0.0), (150.0, 40.0, 0.0), (150.0, 40.0, 0.0), (290.0, 180.0, 0.0)]
    out = {}
    for v in (1, 2):
        out["PlantRectV%d" % v] = lambda w, v=v: plants_anims.plant(
            w, sway_speed=120, frequency=35, w_magnitude=60, b_magnitude=20, rect=rect(v))
        out["StaticAnimationRectV%d" % v] = lambda w, v=v: plants_anims.static_animation(
            w, play_speed=150, backwards=1, rect=rect(v))
        out["BrownAnimationV%d" % v] = lambda w, v=v: plants_anims.brown_animation(
            w, version=v, wanderers=6, sprite_scale=40, wander_scale=50, retarget_period=30, steer_time=20,
            animation_speed=250, region=region)
        out["PathAnimationV%d" % v] = lambda w, v=v: plants_anims.path_animation(
            w, version=v, walk_speed=40, sprite_scale=60, orient=1, flip_v=1, mirror_h=0, animation_speed=80,
            path=dict(points=points, tex=tex))
    return out


def falling_mesh_records():
    # A small picture's bytes stand in for the texture: without a device nothing loads, and
    # what reads is run anyway.
    return {
        "FallingMeshes": lambda w: falling_meshes.falling_meshes(
            w, count=12, mesh=falling_meshes.leaf_x(), texture=b"\x89PNG-leaf", size=40, speed=60, sway=30,
            drift_rate=20, spin=90, direction=250,
            abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)]))),
    }


def mesh3d_records():
    view = dict(rect=(10, 300, 20, 200, 0, 0), edges=(0.1, 0.9, 0.05, 0.8), flag=1, speed=70,
                abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)])))
    return {
        "Clock": lambda w: mesh3d.clock(w, rect=(60, 260, 0, 200, 160, 100), hands=("pictures\\hands.png", 72),
                                        obj=dict(count=2, scale=200, texture=("pictures\\dial.png", 71),
                                                 mesh=("meshes\\clock.x", 70), view=view)),
        "Butterfly": lambda w: mesh3d.butterfly(w, body_image=("pictures\\body.png", 6), body_mesh=("meshes\\body.x", 68),
                                                first=30, second=70, wing_scale=1.5,
                                                obj=dict(count=4, scale=150, texture=("pictures\\wing.png", 5),
                                                         mesh=("meshes\\wing.x", 69), view=view)),
        "ButterflyV1": lambda w: mesh3d.butterfly(w, version=1, obj=dict(count=2, view=view)),
    }


# -- shader effects: each family's records, {name: writer} as in records() ------------------

def fx_base(**kw):
    """A base part whose values all differ from the defaults."""
    base = dict(speed=70, technique=1, mask_name="mask", effect=("fx\\effect.fx", 61), scale=80,
                region=effects.region_rect(20.0, 10.0, 300.0, 190.0), reserved=7,
                abobj=dict(name="damaged", time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)])))
    base.update(kw)
    return base


def pattern_light_records():
    pattern = dict(pattern=("pictures\\pattern.png", 41), mirror_v=1, mirror_h=1, angle=30, pattern_scale=150,
                   offset_x=25, offset_y=40)
    return {
        "PatternBrush": lambda w: effects.pattern_brush(w, fx=fx_base(), **pattern),
        "PatternBrushC": lambda w: effects.pattern_brush_c(w, fx=fx_base(version=2), **pattern),
        "BackgroundCopy": lambda w: effects.background_copy(w, rect=(10, 300, 20, 200, 80, -60), shift_v=1,
                                                            shift_h=1, fx=fx_base()),
        "LightFX": lambda w: effects.light_fx(w, intensity=75, flicker=2, fx=fx_base(version=1)),
        "LightFX_II": lambda w: effects.light_fx_ii(w, intensity=60, flicker=3, blend=2, colour=0x0080FF,
                                                    fx=fx_base()),
    }


def wave_water_records():
    # The underwater effect has no reader of its own (its layer holds its record): its
    # record is damaged in tests/effects/water.
    return {
        "WavesFX": lambda w: effects.waves_fx(w, amplitude=80, wavelength=30, angle=90, wave_mode=1, fx=fx_base()),
        "WaterFX": lambda w: effects.water_fx(w, profile=10000, bump_amount=40, second_drift=60, first_drift_period=0,
                                              angle=200, shadows=50, half_vector=30, colour=0x00336699,
                                              bump=("pictures\\bump.png", 44), fx=fx_base()),
        "MoveFXV1": lambda w: effects.move_fx(w, version=1, motion_mode=1, direction=dict(amount=50, angle=90,
                                                                                          fx=fx_base())),
        "MoveFX": lambda w: effects.move_fx(w, motion_mode=1, second_extreme=25, direction=dict(amount=80, angle=180,
                                                                                                fx=fx_base())),
        "WaterfallFX": lambda w: effects.waterfall_fx(w, translucency=20, layer_count=5, noise_amplitude=100, fourth=7,
                                                      threshold=200, noise=("pictures\\noise.png", 45),
                                                      base_colour=0x00CCEEFF, direction=dict(amount=100, angle=270,
                                                                                             fx=fx_base())),
    }


def fire_records():
    fire = dict(colour1=0x2040FF, colour2=0x1020C0, stored=5, pattern=("fire\\pattern.png", 41),
                noise=("fire\\noise.png", 42), density=150, brightness=40, tiling=200)
    region = effects.region_rect(20.0, 10.0, 300.0, 190.0)
    return {
        "FireV1": lambda w: effects.fire_fx(w, version=1, fx=fx_base()),
        "FireV2": lambda w: effects.fire_fx(w, version=2, region=region, reserved=9, fx=fx_base(version=2), **fire),
        "FireV3": lambda w: effects.fire_fx(w, fx=fx_base(), **fire),
    }


def cloud_perspective_records():
    return {
        "CloudFX": lambda w: effects.cloud_fx(
            w, colour1=0x336699, colour2=0xCCEEFF, cloud=("pictures\\cloud.png", 62),
            second=("pictures\\cloud2.png", 63), threshold=50, density=25,
            projection=dict(perspective=50, height=8, texture_offset=50, flip=1, fifth=30, sixth=70),
            direction=dict(amount=12, angle=90, fx=fx_base())),
        "PerspectiveFX": lambda w: effects.perspective_fx(
            w, depth=500, swing=3, swing_mode=2, line=dict(angle=45, centre=(200.0, 120.0, 0.0), fx=fx_base())),
    }


def centred_records():
    def central(**fx):
        return dict(centre=(150.0, 90.0, 0.5), fx=fx_base(**fx))

    return {
        "ExpandFX": lambda w: effects.expand_fx(w, first=80, second=20, wave_form=1, central=central()),
        "RadialWaveFXV1": lambda w: effects.radial_wave_fx(w, version=1, central=central()),
        "RadialWaveFX": lambda w: effects.radial_wave_fx(w, amplitude=40, wavelength=90, bg_scale=125, outward=1,
                                                         central=central()),
        "RotationFX": lambda w: effects.rotation_fx(w, zoom=1500, angle=30, reverse=1,
                                                    central=central(effect=("fx\\rotation.fx", 62))),
        "BendFX": lambda w: effects.bend_fx(w, first=100, second=30, bend=150, bend_mode=1,
                                            central=central(effect=("fx\\bend.fx", 63))),
    }


def effect_records():
    return {**pattern_light_records(), **wave_water_records(), **fire_records(), **cloud_perspective_records(),
            **centred_records()}


def explosion_text_records():
    """The explosion (versions 1 and 2) and the text objects (static text 1 to 3, scrolling
    text 1 and 2, link)."""
    stat = dict(centre=(160.0, 100.0, 0.0), height=40, width=200, fx=dict(effect=("fx\\text.fx", 62), sprite=part()))
    text = dict(params=(4, 5), text="damaged text", font=(20, 400, 1, "Tahoma"),
                key="{7E570001-0000-4000-8000-0000000000AA}", stat=stat)
    explosion = dict(noise=(30, 20, 50), drift_direction=45, drift_speed=80, seed=99, second_colour=0x0080FF,
                     old_timing=(250, 400, 120, 305, 97), stat=stat)
    return {
        "ExplosionV1": lambda w: explosion_text.explosion(w, version=1, **explosion),
        "Explosion": lambda w: explosion_text.explosion(w, **explosion),
        "StaticTextV1": lambda w: explosion_text.static_text(w, version=1, old_timing=(150, 250, 600, 330), **text),
        "StaticTextV2": lambda w: explosion_text.static_text(w, version=2, **text),
        "StaticText": lambda w: explosion_text.static_text(w, **text),
        "ScrollingTextV1": lambda w: explosion_text.scrolling_text(w, version=1, period=3, direction=2, text=text),
        "ScrollingText": lambda w: explosion_text.scrolling_text(w, period=3, direction=2, spans=(8.0, 32.0),
                                                                 text=text),
        "TextLink": lambda w: explosion_text.text_link(w, link_value=7, text=text),
    }


# -- layers: each family's layer records, {name: writer} as in records(); they join the
# layer table (kLayerRecordFixtures), read through the layer registry --------------------

def layer_base_args():
    """The base part's arguments every layer row shares: a picture link and a camera on a
    key-frame path. A layer writes its base part with layers.layer_base(w, *layer_base_args())."""
    return ("pictures\\picture.png", 90), dict(mode=2, view=(320, 200), key_frames=[(10.0, 20.0, 0.0, 3.0)],
                                                zoom=140, speed=70, border=("pictures\\border.png", 91))


def plain_layer_records():
    return {"PlainLayer": lambda w: layers.layer_base(w, *layer_base_args())}


def flame_layer_records():
    fire = dict(colour1=0x2040FF, colour2=0x1020C0, stored=5, density=150, brightness=40, tiling=200,
                fx=fx_base())
    common = dict(fire_enabled=1, distortion_enabled=0, fire_offset=40, bump=("pictures\\bump.png", 44),
                  effect=("fx\\distort.fx", 45), scroll_speed=70, strength=60, bump_scale=20)
    return {
        "FlameLightV1": lambda w: layer_flame.flame_light(w, *layer_base_args(), version=1, fire_speed=80,
                                                          dropped=(("fire\\a.png", 46), ("fire\\b.png", 47)),
                                                          **common),
        "FlameLight": lambda w: layer_flame.flame_light(w, *layer_base_args(), fire=fire, **common),
    }


def glass_ball_layer_records():
    """The glass ball layer, version 1 with fields other than the defaults, and a record of
    another version number (read the same way)."""
    import layer_glass_ball
    fields = dict(overlay_a=("pictures\\shine.png", 92), background=("pictures\\sky.png", 93), speed=50,
                  position=(-30, 12), size=80, swing=40, show_c=1, background_mode=1, animation=1,
                  top_colour=0x102030, bottom_colour=0x605040)
    return {
        "GlassBallLayer": lambda w: layer_glass_ball.glass_ball(w, *layer_base_args(), **fields),
        "GlassBallLayerV7": lambda w: layer_glass_ball.glass_ball(w, *layer_base_args(), version=7, **fields),
    }


def matrix_code_layer_records():
    import layer_matrix_code
    fields = dict(cell_size=12, speed=64, mutating_cells=30, twinkle=1, background_mode=1, trail_style=1,
                  glyph_colour=0x20C040, head_colour=0xE0FFE0, opacity=25)
    return {
        "MatrixCodeLayerV2": lambda w: layer_matrix_code.matrix_code_light(
            w, *layer_base_args(), glyph_image=("pictures\\glyphs.png", 92), **fields),
        "MatrixCodeLayerV1": lambda w: layer_matrix_code.matrix_code_light(w, *layer_base_args(), version=1,
                                                                           **fields),
    }


def underwater_layer_records():
    return {
        "UnderwaterV1": lambda w: layer_underwater.fake_undervater(w, *layer_base_args(), version=1, speed=51),
        "Underwater": lambda w: layer_underwater.fake_undervater(w, *layer_base_args(),
                                                                 effect=dict(amplitude=80, wavelength=30,
                                                                             fx=fx_base())),
    }


def lake_layer_records():
    import layer_lake
    values = dict(bump_tiling=250, ripple_speed=80, lake_height=10, generation_grey=60, tint_alpha=50, tint_fade=30,
                  bump_amplitude=40, haze_height=9, copy_size=2, tint_colour=0x204060,
                  bump_key="{6C616B65-0000-4000-8000-0000000000AA}", key_name="ripples", key_flag=0)
    return {
        "LakeLayerV1": lambda w: layer_lake.lake(w, *layer_base_args(), version=1,
                                                 bump_key="{6C616B65-0000-4000-8000-0000000000AB}"),
        "LakeLayerV2": lambda w: layer_lake.lake(w, *layer_base_args(), **values),
    }


def water_ring_layer_records():
    import layer_water_ring
    picture, camera_args = layer_base_args()
    tuned = dict(render_mode=1, ripple_speed=30, row_stretch=20, grid_density=10, drop_strength=80, damping=70,
                 refraction_depth=40, drop_rate=90, specular_level=60, specular_power=25)
    return {
        "WaterRingV2": lambda w: layer_water_ring.water_ring_light(w, picture, camera_args, **tuned),
        "WaterRingV1": lambda w: layer_water_ring.water_ring_light(w, picture, camera_args, version=1,
                                                                   render_mode=1),
    }


def main(path, layer_path):
    fixtures = {}
    families = [
        records,
        air_brush_records,
        falling_star_records,
        lightning_records,
        animated_font_records,
        smoke_ray_records,
        plants_anims_records,
        explosion_text_records,
        falling_mesh_records,
        mesh3d_records,
        effect_records,
    ]
    for name, write in {name: write for family in families for name, write in family().items()}.items():
        w = Writer()
        write(w)
        fixtures[name] = w.bytes()
    write_header(path, "tests/objects/records/make_record_fixtures.py", fixtures, prefix="kRecord",
                 table=("RecordFixture", "kRecordFixtures", "bytes"))
    layer_families = [plain_layer_records, flame_layer_records, glass_ball_layer_records, matrix_code_layer_records,
                      underwater_layer_records, lake_layer_records, water_ring_layer_records]
    layer_fixtures = {}
    for family in layer_families:
        for name, write in family().items():
            w = Writer()
            write(w)
            layer_fixtures[name] = w.bytes()
    write_header(layer_path, "tests/objects/records/make_record_fixtures.py", layer_fixtures, prefix="kLayerRecord",
                 table=("LayerRecordFixture", "kLayerRecordFixtures", "bytes"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
