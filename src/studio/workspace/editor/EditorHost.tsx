// One code editor per pane; each file keeps its own model (its undo history and
// view), switched as the active path changes.
import { useEffect, useRef } from 'react';
import { useTheme } from '../../../components/ThemeProvider';
import { api } from '../../../lib/api';
import type { FileBuffer } from '../../../lib/sync/types';
import { productEvent } from '../../../lib/telemetry';
import { completionsActive, registrationKey } from './completions';
import { registerCompletions } from './inlineCompletions';
import { insertsSpaces, languageOf } from './language';
import { setupMonaco, type Monaco } from './monacoSetup';
import type { EditorSettings } from './settings';

export const EDITOR_FONT_FAMILY = '"JetBrains Mono", "Fira Code", "SF Mono", Menlo, monospace';

export interface EditorHostProps {
  path: string;
  gameId: number;
  buffer: FileBuffer;
  settings: EditorSettings;
  onChange: (text: string) => void;
  onSave: (path: string) => void;
  onCursorChange: (cursor: { line: number; column: number }) => void;
}

type Editor = import('monaco-editor').editor.IStandaloneCodeEditor;

export function modelUri(monaco: Monaco, gameId: number, path: string) {
  return monaco.Uri.from({ scheme: 'korvel-game', authority: String(gameId), path: `/${path}` });
}

/** Sets up the editor's services and languages ahead of the first mount. */
export function prepareEditor(): void {
  setupMonaco();
}

/** The file's model, created on first sight and kept for the page's lifetime. */
function modelFor(monaco: Monaco, gameId: number, path: string, content: string, language: string) {
  const uri = modelUri(monaco, gameId, path);
  const model = monaco.editor.getModel(uri) ?? monaco.editor.createModel(content, language, uri);
  model.updateOptions({ tabSize: 4, insertSpaces: insertsSpaces(language) });
  return model;
}

export default function EditorHost({ path, gameId, buffer, settings, onChange, onSave, onCursorChange }: EditorHostProps) {
  const monaco = setupMonaco();
  const { isDark } = useTheme();
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Editor | null>(null);
  const applying = useRef(false);
  const latest = useRef({ path, onChange, onSave, onCursorChange });
  latest.current = { path, onChange, onSave, onCursorChange };
  const language = languageOf(path);

  useEffect(() => {
    // The first file's model goes in with the editor, so its view is built once.
    const editor = monaco.editor.create(host.current!, {
      minimap: { enabled: false },
      lineNumbers: 'on',
      renderLineHighlight: 'line',
      scrollBeyondLastLine: false,
      automaticLayout: true,
      fontFamily: EDITOR_FONT_FAMILY,
      readOnly: false,
      renderValidationDecorations: 'on',
      fontSize: settings.fontSize,
      wordWrap: settings.wordWrap ? 'on' : 'off',
      theme: isDark ? 'vs-dark' : 'vs',
      model: modelFor(monaco, gameId, path, buffer.content, language),
    });
    editorRef.current = editor;
    editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => latest.current.onSave(latest.current.path));
    const changes = editor.onDidChangeModelContent(() => {
      if (!applying.current) latest.current.onChange(editor.getValue());
    });
    const cursor = editor.onDidChangeCursorPosition((e) =>
      latest.current.onCursorChange({ line: e.position.lineNumber, column: e.position.column }),
    );
    (window as unknown as { __KORVEL_EDITOR__?: Editor }).__KORVEL_EDITOR__ = editor;
    return () => {
      changes.dispose();
      cursor.dispose();
      editor.dispose();
      editorRef.current = null;
    };
    // Created once; later changes of file, settings and theme reach it through the effects below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [monaco]);

  // The active file's model; the cursor is reported at once on every switch.
  useEffect(() => {
    const editor = editorRef.current!;
    const model = modelFor(monaco, gameId, path, buffer.content, language);
    if (editor.getModel() !== model) editor.setModel(model);
    const position = editor.getPosition();
    onCursorChange({ line: position?.lineNumber ?? 1, column: position?.column ?? 1 });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [monaco, gameId, path, language]);

  // Changes that came from elsewhere (the cloud, a settled conflict) reach the model.
  useEffect(() => {
    const model = editorRef.current?.getModel();
    if (!model || model.getValue() === buffer.content) return;
    applying.current = true;
    try {
      model.pushEditOperations([], [{ range: model.getFullModelRange(), text: buffer.content }], () => null);
    } finally {
      applying.current = false;
    }
  }, [buffer.content, path]);

  useEffect(() => {
    editorRef.current?.updateOptions({ fontSize: settings.fontSize, wordWrap: settings.wordWrap ? 'on' : 'off' });
  }, [settings.fontSize, settings.wordWrap]);

  useEffect(() => {
    monaco.editor.setTheme(isDark ? 'vs-dark' : 'vs');
  }, [monaco, isDark]);

  const active = completionsActive(settings.monacopilotEnabled, buffer);
  const key = registrationKey(active, path, language);
  useEffect(() => {
    const editor = editorRef.current;
    if (!key || !editor) return;
    return registerCompletions({
      monaco,
      editor,
      client: api,
      gameId,
      path,
      language,
      track: productEvent,
      log: console,
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, monaco, gameId]);

  return <div ref={host} className="h-full w-full" data-testid="code-editor" data-language={language} />;
}
