// The concept tile, viewer and composer, shared by every page that builds from a concept.
export { ConceptTile } from './ConceptTile';
export { ConceptViewer } from './ConceptViewer';
export { ConceptComposer } from './ConceptComposer';
export type { ComposerSeed, SubmissionOptions } from './conceptReferences';
