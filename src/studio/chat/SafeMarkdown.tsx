// Markdown written by the agent or the server, in the chat's type size. Pictures are not
// fetched from inside a message: their alt text shows instead.
import { memo } from 'react';
import { Markdown } from '../../components/Markdown';

/** `live` marks a text still being written: its last block is not cached. */
export const SafeMarkdown = memo(function SafeMarkdown({
  text,
  className,
  live = false,
}: {
  text: string;
  className?: string;
  live?: boolean;
}) {
  return <Markdown text={text} images={false} settled={!live} className={className ?? 'prose-chat text-sm leading-relaxed'} />;
});
