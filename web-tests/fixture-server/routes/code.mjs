// The code editor's AI completions: the answer a test set in model.codeCompletion
// (null by default), with every request kept in model.codeCompletionRequests.
import { fail } from '../fixture.mjs';
import { ownGame } from './games.mjs';

export default function registerCode({ add }) {
  add('POST', '/api/games/:id/code-completion/', (ctx) => {
    ownGame(ctx);
    const metadata = ctx.body?.completionMetadata;
    if (!metadata || typeof metadata.textBeforeCursor !== 'string') fail(400, { detail: 'completionMetadata is required' });
    ctx.model.codeCompletionRequests.push(metadata);
    const answer = ctx.model.codeCompletion;
    return typeof answer === 'string' ? { completion: answer } : { completion: null };
  });
}
