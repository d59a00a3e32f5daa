// Markdown written by the agent or the server, in the chat's type size. Pictures are not
// fetched from inside a message: their alt text shows instead.
import { memo } from 'react';
import { Markdown } from '../../components/Markdown';

export const SafeMarkdown = memo(function SafeMarkdown({ text, className }: { text: string; className?: string }) {
  return <Markdown text={text} images={false} className={className ?? 'prose-chat text-sm leading-relaxed'} />;
});
