// Loads the code editor from the bundle (never from a network), with its workers served
// by the app itself, and registers the game-script language once per page.
import * as monaco from 'monaco-editor';
import EditorWorker from 'monaco-editor/esm/vs/editor/editor.worker.js?worker';
import JsonWorker from 'monaco-editor/esm/vs/language/json/json.worker.js?worker';
import CssWorker from 'monaco-editor/esm/vs/language/css/css.worker.js?worker';
import HtmlWorker from 'monaco-editor/esm/vs/language/html/html.worker.js?worker';
import TsWorker from 'monaco-editor/esm/vs/language/typescript/ts.worker.js?worker';
import { GDSCRIPT_CONFIGURATION, GDSCRIPT_ID, GDSCRIPT_TOKENS } from './gdscript';

export type Monaco = typeof monaco;

function workerFor(label: string): Worker {
  switch (label) {
    case 'json':
      return new JsonWorker();
    case 'css':
    case 'scss':
    case 'less':
      return new CssWorker();
    case 'html':
    case 'handlebars':
    case 'razor':
      return new HtmlWorker();
    case 'typescript':
    case 'javascript':
      return new TsWorker();
    default:
      return new EditorWorker();
  }
}

let ready = false;

export function setupMonaco(): Monaco {
  if (ready) return monaco;
  ready = true;
  // Bundles built for the browser tests let the suites ask the editor for its tokens.
  if (import.meta.env.VITE_KORVEL_KIT_PAGE === '1') (window as unknown as { __KORVEL_MONACO__?: Monaco }).__KORVEL_MONACO__ = monaco;
  (self as unknown as { MonacoEnvironment: monaco.Environment }).MonacoEnvironment = { getWorker: (_id, label) => workerFor(label) };
  const known = new Set(monaco.languages.getLanguages().map((l) => l.id));
  if (!known.has(GDSCRIPT_ID)) {
    monaco.languages.register({ id: GDSCRIPT_ID, extensions: ['.gd'], aliases: ['GDScript', 'gdscript'], mimetypes: ['text/x-gdscript'] });
    monaco.languages.setLanguageConfiguration(GDSCRIPT_ID, GDSCRIPT_CONFIGURATION);
    monaco.languages.setMonarchTokensProvider(GDSCRIPT_ID, GDSCRIPT_TOKENS as unknown as monaco.languages.IMonarchLanguage);
  }
  // Settings files have no grammar of their own here; they still get a language id.
  if (!known.has('toml')) monaco.languages.register({ id: 'toml', extensions: ['.toml'] });
  return monaco;
}

export { monaco };
