// The three.js object drawn for each node of the 3D view: a Lambert mesh in the node's shape
// (sphere, box or octahedron) or, for an icon or picture visual, a sprite textured with it; how
// selection and dimming restyle either; and their explicit release.
// Offers: nodeObject, restyleNodeObject, visualSprite, updateVisualSprite, disposeNodeObject, and
// the shared sprite textures (createTextureShare, spriteTextures).

import {
  BoxGeometry,
  Mesh,
  MeshLambertMaterial,
  OctahedronGeometry,
  SphereGeometry,
  SRGBColorSpace,
  Sprite,
  SpriteMaterial,
  TextureLoader,
} from 'three';
import { defaultNodeSize } from '../model.js';
import { iconSvg } from '../icons.js';
import { visualBox } from '../visuals.js';
import { blend3DColor } from './colour.js';
import { wakeScenes } from './scene-rest.js';

const selectedGrowth = 1.3;
const emissive = { selected: '#b56e0c', other: '#dceaf2' };
const fallbackColour = '#ffffff';

function isPictured(visual) {
  return visual?.kind === 'icon' || visual?.kind === 'image';
}

function shapeGeometry(shape) {
  if (shape === 'diamond') return new OctahedronGeometry(10, 0);
  if (shape === 'square') return new BoxGeometry(16, 16, 16);
  return new SphereGeometry(8, 20, 14);
}

/** The address of a visual's texture: the picture itself, or the icon drawn white at 256 px. */
function textureUrl(visual) {
  if (visual.kind === 'image') return visual.dataUrl;
  const markup = iconSvg(visual.name, '#ffffff').replace('width="24" height="24"', 'width="256" height="256"');
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
}

/**
 * Textures shared by address: every sprite of one icon (tinted by its own material) or of one
 * picture uses one texture, counted by its users and released with the last of them.
 * `load(url)` makes a texture. Answers { take(url) -> texture, give(texture), size }.
 */
export function createTextureShare(load) {
  const byUrl = new Map();
  const entryOf = new Map();
  return {
    take(url) {
      let entry = byUrl.get(url);
      if (!entry) {
        entry = { url, texture: load(url), users: 0 };
        byUrl.set(url, entry);
        entryOf.set(entry.texture, entry);
      }
      entry.users += 1;
      return entry.texture;
    },
    give(texture) {
      const entry = entryOf.get(texture);
      if (!entry) {
        texture.dispose();
        return;
      }
      entry.users -= 1;
      if (entry.users > 0) return;
      byUrl.delete(entry.url);
      entryOf.delete(texture);
      texture.dispose();
    },
    get size() {
      return byUrl.size;
    },
  };
}

function loadTexture(url) {
  const texture = new TextureLoader().load(url, wakeScenes);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}

export const spriteTextures = createTextureShare(loadTexture);

// An icon's address is worked out once per icon name.
const iconUrls = new Map();
function visualUrl(visual) {
  if (visual.kind === 'image') return visual.dataUrl;
  let url = iconUrls.get(visual.name);
  if (url === undefined) {
    url = textureUrl(visual);
    iconUrls.set(visual.name, url);
  }
  return url;
}

/** A sprite showing an icon or picture visual (the visual is kept on the sprite). */
export function visualSprite(visual) {
  const texture = spriteTextures.take(visualUrl(visual));
  const material = new SpriteMaterial({ map: texture, transparent: true, depthWrite: false, alphaTest: 0.02, toneMapped: false });
  const sprite = new Sprite(material);
  sprite.userData.visual = visual;
  return sprite;
}

/**
 * Sizes and tints a visual's sprite: the visual fitted into a square of side 16 × size / 15
 * (× 1.3 selected); white for a picture, the node colour for an icon; and its opacity.
 */
export function updateVisualSprite(sprite, appearance, { selected, opacity }) {
  const visual = sprite.userData.visual;
  const side = ((16 * appearance.size) / defaultNodeSize) * (selected ? selectedGrowth : 1);
  const box = visualBox(visual, side);
  sprite.scale.set(box.width, box.height, 1);
  sprite.material.color.set(visual.kind === 'image' ? '#ffffff' : (appearance.color ?? fallbackColour));
  sprite.material.opacity = opacity;
}

function restyleMesh(mesh, appearance, { selected, opacity }) {
  mesh.material.color.set(blend3DColor(appearance.color ?? fallbackColour, opacity));
  mesh.material.emissive.set(selected ? emissive.selected : emissive.other);
  mesh.scale.setScalar((appearance.size / defaultNodeSize) * (selected ? selectedGrowth : 1));
}

/** Restyles a node's object for its selection and dimming weight (`opacity`). */
export function restyleNodeObject(object, appearance, look) {
  if (object.isSprite) updateVisualSprite(object, appearance, look);
  else restyleMesh(object, appearance, look);
}

/** The object of a node with this resolved appearance, styled for `look` {selected, opacity}. */
export function nodeObject(appearance, look) {
  const object = isPictured(appearance.visual)
    ? visualSprite(appearance.visual)
    : new Mesh(shapeGeometry(appearance.shape), new MeshLambertMaterial({ emissiveIntensity: 0.12 }));
  restyleNodeObject(object, appearance, look);
  return object;
}

/** Releases a node object's geometry (meshes only), its share of its texture, and its material. */
export function disposeNodeObject(object) {
  if (!object.isSprite) object.geometry?.dispose();
  const texture = object.material?.map;
  if (texture) spriteTextures.give(texture);
  object.material?.dispose();
}
