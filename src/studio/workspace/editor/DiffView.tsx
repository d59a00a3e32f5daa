// A read-only side-by-side comparison of two texts (the conflict dialog).
import { useEffect, useRef } from 'react';
import { useTheme } from '../../../components/ThemeProvider';
import { EDITOR_FONT_FAMILY } from './EditorHost';
import { languageOf } from './language';
import { setupMonaco } from './monacoSetup';

export default function DiffView({ path, left, right }: { path: string; left: string; right: string }) {
  const host = useRef<HTMLDivElement>(null);
  const { isDark } = useTheme();

  useEffect(() => {
    const monaco = setupMonaco();
    const language = languageOf(path);
    const original = monaco.editor.createModel(left, language);
    const modified = monaco.editor.createModel(right, language);
    const diff = monaco.editor.createDiffEditor(host.current!, {
      readOnly: true,
      originalEditable: false,
      renderSideBySide: true,
      minimap: { enabled: false },
      fontSize: 12,
      fontFamily: EDITOR_FONT_FAMILY,
      automaticLayout: true,
      scrollBeyondLastLine: false,
    });
    diff.setModel({ original, modified });
    return () => {
      diff.dispose();
      original.dispose();
      modified.dispose();
    };
  }, [path, left, right]);

  useEffect(() => {
    setupMonaco().editor.setTheme(isDark ? 'vs-dark' : 'vs');
  }, [isDark]);

  return <div ref={host} className="h-[420px] w-full" data-testid="conflict-diff" />;
}
