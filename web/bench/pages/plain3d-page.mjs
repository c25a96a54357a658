// Plain 3d-force-graph for scale in the 3D frame benchmark: the same document and start points
// with the library's default node spheres, line links and forces, and no labels.
import ForceGraph3D from '3d-force-graph';
import { installSceneBench, sceneLinks, startNodes } from './scene-frames.mjs';

installSceneBench((graph) => {
  const element = document.getElementById('graph-3d');
  document.getElementById('graph-svg').setAttribute('hidden', '');
  element.hidden = false;
  const scene = new ForceGraph3D(element, { controlType: 'orbit' })
    .width(element.clientWidth)
    .height(element.clientHeight)
    .graphData({ nodes: startNodes(graph), links: sceneLinks(graph) });
  return { scene, objects: () => scene.graphData().nodes.filter((node) => node.__threeObj).length };
});
