// Binds the AI completions to one editor: ghost text offered once typing goes idle,
// answers cached, nothing asked right after an accepted suggestion.
import type * as Monaco from 'monaco-editor';
import { CompletionCache, completionMetadata, requestCompletion, type CompletionPoster } from './completions';

export const IDLE_MS = 400;

export interface CompletionBinding {
  monaco: typeof Monaco;
  editor: Monaco.editor.IStandaloneCodeEditor;
  client: CompletionPoster;
  gameId: number;
  path: string;
  language: string;
  track: (name: string, props: Record<string, unknown>) => void;
  log: Pick<Console, 'debug'>;
}

const wait = (ms: number, token: Monaco.CancellationToken) =>
  new Promise<boolean>((resolve) => {
    const timer = setTimeout(() => resolve(!token.isCancellationRequested), ms);
    token.onCancellationRequested(() => {
      clearTimeout(timer);
      resolve(false);
    });
  });

/** Registers the provider; the returned function removes it. */
export function registerCompletions(b: CompletionBinding): () => void {
  const cache = new CompletionCache();
  let skipNext = false;
  const modelUri = () => b.editor.getModel()?.uri.toString();

  const provider: Monaco.languages.InlineCompletionsProvider = {
    async provideInlineCompletions(model, position, _context, token) {
      if (model.uri.toString() !== modelUri()) return { items: [] };
      if (skipNext) {
        skipNext = false;
        return { items: [] };
      }
      const metadata = completionMetadata(
        model.getLinesContent(),
        { lineNumber: position.lineNumber, column: position.column },
        b.path,
        b.language,
      );
      let completion = cache.get(metadata);
      if (completion === undefined) {
        if (!(await wait(IDLE_MS, token))) return { items: [] };
        const controller = new AbortController();
        token.onCancellationRequested(() => controller.abort());
        const answer = await requestCompletion(b.client, b.gameId, metadata, controller.signal);
        if (answer.error) {
          b.log.debug('[monacopilot] completion error', answer.error);
          b.track('monacopilot_error', { game_id: b.gameId, code: answer.error || 'unknown' });
        }
        if (!answer.completion || token.isCancellationRequested) return { items: [] };
        completion = answer.completion;
        cache.set(metadata, completion);
      }
      const range = new b.monaco.Range(position.lineNumber, position.column, position.lineNumber, position.column);
      return { items: [{ insertText: completion, range }] };
    },
    handleItemDidShow() {
      b.track('monacopilot_shown', { game_id: b.gameId, language: b.language });
    },
    handleEndOfLifetime(_completions, _item, reason) {
      if (reason.kind === b.monaco.languages.InlineCompletionEndOfLifeReasonKind.Accepted) {
        skipNext = true;
        b.track('monacopilot_accepted', { game_id: b.gameId, language: b.language, char_count: 0 });
      }
    },
    disposeInlineCompletions() {},
  };
  const registration = b.monaco.languages.registerInlineCompletionsProvider(b.language, provider);
  return () => registration.dispose();
}
